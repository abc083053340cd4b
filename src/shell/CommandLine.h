// The command line: how it is split into arguments and what the arguments set.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "ProgramOptions.h"

namespace kalvix {

// The items of a raw command line as Windows hands it over, the program's own path
// first. Blanks (codes 1 to 32) separate items, double quotes group them and are
// dropped, a pair of double quotes where an item would begin is skipped, and a
// backslash is an ordinary character.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// What is wrong with a command line that is a usage error.
enum class UsageProblem {
    None,
    UnknownOption,       // a long option that does not exist: `offending`
    AmbiguousOption,     // `offending` abbreviates each of `candidates`
    MissingValue,        // `option` wants a value and has none
    UnwantedValue,       // `option` takes no value and was given one
    BadValue,            // `offending` is not a value `option` takes
    OptionAfterOperand,  // `offending` is spelled as a program option, after OPTION1
    EmptyFirstArgument,  // an empty first argument with more after it
    MissingSecondAndDirectory,
    MissingDirectory,
    EmptyDirectory,
    OptionWithoutRun,   // `option`, of a run, with no run to apply to
    OptionsConflict,    // `option` cannot go with the option `offending`
    UndoWithArguments,  // --undo (`option`) given OPTION1 and more: `offending` the first
    JournalExists,      // the journal `offending` (of `option`) exists already
};

// What the command line asks for. Program options stand before the first option argument
// (the table in ProgramOptions.cpp), and "--" ends them.
struct Invocation {
    enum class Action { Window, Run, Undo, Help, Version, UsageError };

    Action action = Action::Window;
    // The program's path, then the option arguments and the directory, as ParamStr reads
    // them; the program's path alone for an interactive start.
    std::vector<std::string> items;
    std::vector<std::string> ignored;  // the arguments after the third, never read
    ProgramOptions options;
    UsageProblem problem = UsageProblem::None;
    std::string offending;
    const ProgramOption* option = nullptr;  // the option a problem is about
    std::vector<std::string> candidates;    // the options an ambiguous one may mean
};

// Reads argv as the shell hands it over: an empty item is an empty argument.
Invocation ReadArguments(int argc, const char* const* argv);
// The same for the items of a command line, the program's path first.
Invocation ReadArguments(const std::vector<std::string>& items);

// Reads the items of a Windows command line (SplitCommandLine's): every item after the
// program's path is an argument, and none is empty.
Invocation ReadCommandLine(std::vector<std::string> items);

// Argument n (1 for the first after the program's path); empty past the last one.
std::string_view ParamStr(const std::vector<std::string>& items, std::size_t n);

// The two walk options, as the window's check boxes hold them.
struct WalkOptions {
    bool doNotRenameSubdirectories = true;  // JvCheckBox1
    bool doNotEnterSubdirectories = true;   // JvCheckBox2
};

// What the two option arguments make of `options`: each one addresses a box by its
// letter ("r" the first, "o" the second) and switches it on when it holds "-".
WalkOptions ApplyOptionArguments(std::string_view first, std::string_view second,
                                 WalkOptions options);

// What a command-line run sets and starts: the stand-ins of the window's controls. The
// run is always made without the window, which takes over only a run that failed
// (FailedRun).
class CommandLineTarget {
  public:
    virtual ~CommandLineTarget() = default;

    virtual WalkOptions Options() = 0;
    virtual void SetOptions(const WalkOptions& options) = 0;
    // Selects the volume that holds `directory`.
    virtual void SelectDriveOf(const std::string& directory) = 0;
    // Makes `directory`, open as `opened`, the selected directory; throws EInOutError when
    // it cannot be entered.
    virtual void SelectDirectory(const std::string& directory,
                                 std::unique_ptr<Directory> opened) = 0;
    // Performs the Start button's click: the run over the selected directory.
    virtual void ClickStart() = 0;
    // True while the process's current directory is the one the program was started in: a
    // relative directory is then opened relative to it, whatever the length of its path,
    // and keeps the path it was given.
    virtual bool InStartDirectory() const { return false; }
};

// The working directory the program was started in; empty when it has been removed.
std::string StartDirectory(FileSystem& fileSystem);

// The steps of the window's creation handler for a command-line start. Returns false,
// having done nothing, when there is no first argument: the start is interactive.
// `startDirectory` is the working directory the program was started in, against which
// a relative directory argument is read unless the target is still in it; empty when it
// was not known (it had been removed). The directory is opened here, once, and handed to
// the target. Throws EInOutError, as the steps do, when the named directory does not
// exist or a directory cannot be entered.
bool PerformCommandLine(const std::vector<std::string>& items, const std::string& startDirectory,
                        FileSystem& fileSystem, CommandLineTarget& target);

}  // namespace kalvix
