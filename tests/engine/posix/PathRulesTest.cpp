/*
 * Pins down how path text is compared, trimmed, joined and resolved, by calling each rule on
 * literal strings and checking the exact result. No test creates files or shares state with
 * another, so they can run in any order.
 */
#include "PathRules.h"

#include <gtest/gtest.h>

namespace kalvix {
namespace {

// A root matches whole components only, so "/home" does not hold "/homer" though it is a prefix of
// it. An empty root holds nothing, and letter case counts.
TEST(PathRules, RootsHoldPaths) {
    const struct {
        const char* root;
        const char* path;
        bool holds;
    } cases[] = {
        {"/", "/", true},
        {"/", "/home", true},
        {"/home", "/home", true},
        {"/home", "/home/a", true},
        {"/home", "/homer", false},
        {"/home", "/", false},
        {"/home/", "/home/a", true},
        {"", "/home", false},
        {"/Home", "/home/a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RootHoldsPath(c.root, c.path), c.holds) << c.root << " " << c.path;
}

TEST(PathRules, HowPathsAreWritten) {
    EXPECT_TRUE(IsAbsolutePath("/"));
    EXPECT_FALSE(IsAbsolutePath("C:\\x"));
    EXPECT_FALSE(IsAbsolutePath("x/y"));
    // The empty path that trimming makes of "/" turns back into "/" here.
    EXPECT_EQ(DirectoryPath(""), "/");
    EXPECT_EQ(DirectoryPath("/tmp"), "/tmp");
    // One rule for every trailing separator; the root's path is empty, as "/" + name reads.
    for (const char* path : {"/tmp", "/tmp/", "/tmp//"})
        EXPECT_EQ(WithoutTrailingSeparators(path), "/tmp") << path;
    EXPECT_EQ(WithoutTrailingSeparators("./"), ".");
    EXPECT_EQ(WithoutTrailingSeparators("/"), "");
    EXPECT_EQ(WithoutTrailingSeparators("//"), "");
    EXPECT_EQ(ChildPath("/", "a"), "/a");
    EXPECT_EQ(ChildPath("/tmp", "a"), "/tmp/a");
    EXPECT_EQ(LastComponent("/usr/bin/kalvix"), "kalvix");
    EXPECT_EQ(LastComponent("dir\\kalvix"), "dir\\kalvix");  // a backslash is a name's own
    EXPECT_FALSE(SamePath("/Tmp", "/tmp"));
    EXPECT_EQ(VolumeEntry("/mnt/usb"), "/mnt/usb");
}

TEST(PathRules, ArgumentsReadAgainstTheStartDirectory) {
    EXPECT_EQ(ResolvePath("/srv", "/home/ann"), "/srv");
    EXPECT_EQ(ResolvePath("music", "/home/ann"), "/home/ann/music");
    // The ".." stays in the text: if ann were a link, cutting the component out could name another
    // directory.
    EXPECT_EQ(ResolvePath("../bob", "/home/ann"), "/home/ann/../bob");
    EXPECT_EQ(ResolvePath("music", "/"), "/music");
    // With no start directory to read it against, a relative path names nothing.
    EXPECT_EQ(ResolvePath("music", ""), "");
    EXPECT_EQ(ResolvePath("", "/home/ann"), "");
    EXPECT_EQ(ResolvePath("/srv", ""), "/srv");
}

}  // namespace
}  // namespace kalvix
