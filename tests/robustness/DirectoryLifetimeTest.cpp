// An open directory holds a descriptor; it may outlive the file system that opened it,
// and every descriptor is closed with the directory that held it.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "PosixFileSystem.h"
#include "TempTree.h"

namespace kalvix {
namespace {

long OpenDescriptors() {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
}

TEST(DirectoryLifetime, DirectoriesOutliveTheirFileSystemAndCloseTheirDescriptors) {
    const testing::TempTree tree;
    tree.File("a/b/файл");
    const long before = OpenDescriptors();
    std::unique_ptr<Directory> top, child;
    {
        const auto fileSystem = std::make_unique<PosixFileSystem>();
        top = fileSystem->Open(tree.Root()).directory;
        ASSERT_TRUE(top);
        child = top->OpenSubdirectory("a").directory;
        ASSERT_TRUE(child);
    }
    Listing listing;
    EXPECT_FALSE(child->List(listing));
    EXPECT_EQ(listing.Size(), 3u);  // ".", ".." and b
    EXPECT_EQ(OpenDescriptors(), before + 2);
    child.reset();
    top.reset();
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace kalvix
