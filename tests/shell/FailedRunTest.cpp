// What the window takes over of a command-line run that failed: the options, the directory
// as far as the run selected it, whether the walk began, and the error itself; and that
// all of it crosses into the window's module unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeRefusingFileSystem.h"
#include "HeadlessHost.h"
#include "InOutError.h"
#include "PathRules.h"
#include "TempTree.h"
#include "WindowModule.h"

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::FakeRefusingFileSystem;
using testing::TempTree;

// The working directory for as long as it lives.
class InDirectory {
  public:
    // The old directory is saved in the initialiser, before the body changes it. The working
    // directory belongs to the whole process, so relative paths mean something else for as long as
    // this object lives.
    explicit InDirectory(const std::string& directory) : previous_(fs::current_path()) {
        fs::current_path(directory);
    }
    ~InDirectory() { fs::current_path(previous_); }

  private:
    fs::path previous_;
};

// An exception_ptr can't be looked into, so the error is thrown again and caught by type. The run
// must hold an exception, as rethrowing a null pointer is undefined. Any other type fails the test
// and gives a default FileError, which lets the caller go on.
FileError ErrorOf(const FailedRun& run) {
    try {
        std::rethrow_exception(run.error);
    } catch (const EInOutError& error) {
        return error.Error();
    } catch (...) {
    }
    ADD_FAILURE() << "not an input/output error";
    return {};
}

// Compares field by field, and the errors by their content, since a rebuilt exception is a
// different object. Both runs must hold an EInOutError; for others ErrorOf reports a failure.
void ExpectSame(const FailedRun& got, const FailedRun& expected) {
    EXPECT_EQ(got.options.doNotRenameSubdirectories, expected.options.doNotRenameSubdirectories);
    EXPECT_EQ(got.options.doNotEnterSubdirectories, expected.options.doNotEnterSubdirectories);
    EXPECT_EQ(got.directory, expected.directory);
    EXPECT_EQ(got.started, expected.started);
    EXPECT_EQ(got.StartCaption(), expected.StartCaption());
    const FileError gotError = ErrorOf(got);
    const FileError expectedError = ErrorOf(expected);
    EXPECT_EQ(gotError.operation, expectedError.operation);
    EXPECT_EQ(gotError.path, expectedError.path);
    EXPECT_EQ(gotError.error.code, expectedError.error.code);
    EXPECT_EQ(gotError.error.native, expectedError.error.native);
    EXPECT_EQ(gotError.error.shortage, expectedError.error.shortage);
}

TEST(FailedRun, WhatTheWindowTakesOverOfARunThatFailed) {
    TempTree tree;
    tree.File("a/Ель");
    tree.Dir("a/Лес");
    FakeRefusingFileSystem fileSystem;
    fileSystem.Refuse(tree.Path("a/Лес"), 5);
    fileSystem.Refuse(ChildPath("a", "Лес"), 5);  // as a run from the tree writes it
    // Declared after the tree and therefore destroyed before it, so the process has left the
    // directory by the time the tree goes.
    const InDirectory inTree(tree.Root());
    // A missing directory fails before the walk: nothing is selected, started is false and the
    // caption stays "Start". In the other rows the walk has begun and is refused at a/Лес, so the
    // caption is the path that failed.
    const struct {
        std::vector<std::string> arguments;
        std::string directory;
        bool started;
        std::string failedPath;
        int code;
        std::string startCaption;
    } cases[] = {
        {{"-r", "o", tree.Path("missing")}, "", false, tree.Path("missing"), 2, "Start"},
        {{"-r", "o", tree.Path("a")},
         tree.Path("a"),
         true,
         tree.Path("a/Лес"),
         5,
         tree.Path("a/Лес")},
        // A relative directory is the window's by its full path; the error keeps the path
        // the run wrote.
        {{"-r", "o", "a"}, tree.Path("a"), true, ChildPath("a", "Лес"), 5, ChildPath("a", "Лес")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::vector<std::string> items{"kalvix"};
        items.insert(items.end(), c.arguments.begin(), c.arguments.end());
        // A new host for each row, because it is what remembers how far the run got.
        HeadlessHost host(fileSystem);
        FailedRun run;
        try {
            PerformCommandLine(items, {}, fileSystem, host);
            ADD_FAILURE() << "the run did not fail";
            continue;
        } catch (const EInOutError&) {
            // Must be called inside the handler, where current_exception still has the error. In
            // the last row the relative "a" comes back as a full path under the root passed here.
            run = host.Failed(std::current_exception(), tree.Root());
        }
        EXPECT_TRUE(run.options.doNotRenameSubdirectories);
        EXPECT_FALSE(run.options.doNotEnterSubdirectories);
        EXPECT_EQ(run.directory, c.directory);
        EXPECT_EQ(run.started, c.started);
        const FileError error = ErrorOf(run);
        EXPECT_EQ(error.path, c.failedPath);
        EXPECT_EQ(error.error.code, c.code);
        EXPECT_EQ(run.StartCaption(), c.startCaption);

        // Takes the real failure through the record and back, so the conversion is tested on what
        // a run produces and not just on values made by hand.
        const FailedRunRecord record = RecordOf(run);
        ExpectSame(FailedRunOf(record), run);
    }
}

// The error's parts are given distinct, non-default values, and the two options differ, so that a
// dropped or swapped field shows.
TEST(FailedRun, EveryPartOfTheErrorCrossesIntoTheWindowsModule) {
    const FailedRun io{{false, true},
                       "/home/ann/Музыка",
                       true,
                       std::make_exception_ptr(EInOutError(
                           {Operation::List, "/home/ann/Музыка/Старое", {4, 24, true}}))};
    ExpectSame(FailedRunOf(RecordOf(io)), io);
    EXPECT_EQ(io.StartCaption(), "/home/ann/Музыка/Старое");

    // An error that is not an input/output error has no path, so the caption is "Start" although
    // the walk had begun.
    const FailedRun other{
        {true, true}, "", true, std::make_exception_ptr(std::runtime_error("Out of memory"))};
    const FailedRun crossed = FailedRunOf(RecordOf(other));
    EXPECT_EQ(crossed.StartCaption(), "Start");
    EXPECT_EQ(crossed.directory, "");
    try {
        std::rethrow_exception(crossed.error);
    } catch (const EInOutError&) {
        ADD_FAILURE() << "became an input/output error";
    } catch (const std::exception& error) {
        // The text is what must survive the crossing; the exact type of the exception is left
        // open.
        EXPECT_STREQ(error.what(), "Out of memory");
    }
}

}  // namespace
}  // namespace kalvix
