// Runs the real executable on real trees, with no display, and checks the trees afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramVersion.h"
#include "RunProcess.h"
#include "TempTree.h"

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using Entries = std::set<std::string>;

using Result = testing::ProcessResult;

// Runs `command` in `directory` without a display, so that it runs headless; in English,
// whatever the locale of the test, unless `locale` says otherwise.
Result RunCommand(const std::vector<std::string>& command, const std::string& directory,
                  const testing::EnvironmentChanges& locale = {}) {
    testing::EnvironmentChanges changes{{"DISPLAY", std::nullopt},
                                        {"WAYLAND_DISPLAY", std::nullopt},
                                        {"LC_ALL", "C.UTF-8"},
                                        {"LANGUAGE", std::nullopt}};
    for (const auto& [name, value] : locale)
        changes[name] = value;
    return testing::RunProcess(command, directory, changes);
}

Result Kalvix(const std::vector<std::string>& args, const std::string& directory = "/") {
    std::vector<std::string> command{KALVIX_EXECUTABLE};
    command.insert(command.end(), args.begin(), args.end());
    return RunCommand(command, directory);
}

// The program in Russian: LC_ALL as a Russian user's session has it.
const testing::EnvironmentChanges kRussian{{"LC_ALL", "ru_RU.UTF-8"}};

Result KalvixIn(const testing::EnvironmentChanges& locale, const std::vector<std::string>& args,
                const std::string& directory = "/") {
    std::vector<std::string> command{KALVIX_EXECUTABLE};
    command.insert(command.end(), args.begin(), args.end());
    return RunCommand(command, directory, locale);
}

void MakeSample(const TempTree& tree) {
    tree.File("Ель.txt");
    tree.File("Папка/Файл.txt");
    tree.File("Папка/Дно/Ёж");
}

struct OptionRun {
    const char* first;
    const char* second;
    Entries after;
};

const Entries kFilesHere{"El.txt", "Папка", "Папка/Файл.txt", "Папка/Дно", "Папка/Дно/Ёж"};
const Entries kEverything{"El.txt", "Papka", "Papka/Faiyl.txt", "Papka/Dno", "Papka/Dno/YOzh"};
const Entries kFilesThroughout{"El.txt", "Папка", "Папка/Faiyl.txt", "Папка/Дно", "Папка/Дно/YOzh"};
const Entries kAllHere{"El.txt", "Papka", "Papka/Файл.txt", "Papka/Дно", "Papka/Дно/Ёж"};

TEST(CommandLineRun, WorkedExamples) {
    const OptionRun runs[] = {
        {"-r", "-o", kFilesHere}, {"r", "o", kEverything},       {"-r", "o", kFilesThroughout},
        {"r", "-o", kAllHere},    {"-o", "-r", kFilesHere},      {"o", "r", kEverything},
        {"-R", "-O", kFilesHere}, {"x", "-x", kFilesThroughout}, {"-ro", "x", kAllHere},
    };
    for (const OptionRun& run : runs) {
        TempTree tree;
        MakeSample(tree);
        const Result result = Kalvix({run.first, run.second, tree.Root()});
        EXPECT_EQ(result.status, 0) << run.first << " " << run.second << ": " << result.err;
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(tree.Entries(), run.after) << run.first << " " << run.second;
    }
}

// The lines of a text, in their order.
std::vector<std::string> LinesInOrder(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "unfinished line: " << text.substr(start);
    return lines;
}

// The lines a run wrote, in any order: the file system's order decides theirs.
std::multiset<std::string> Lines(const std::string& text) {
    const std::vector<std::string> lines = LinesInOrder(text);
    return {lines.begin(), lines.end()};
}

TEST(CommandLineRun, NothingIsReplacedLostOrFollowed) {
    TempTree tree;
    tree.File("Мат.txt", "cyrillic");
    tree.File("Mat.txt", "latin");
    tree.File("Дом/Кот.txt", "cat");
    tree.File("Dom");  // a file where the directory's new name would go
    tree.File("Ъ");
    tree.File("ЪЬ");
    tree.File(".Папка/Файл");
    tree.File("Ь.d/Файл");
    tree.File("Цель/Файл", "target");
    tree.Link("Ссылка", "Цель");
    tree.Link("Петля", ".");
    tree.Link("Наружу", "/");
    const Result result = Kalvix({"r", "o", tree.Root()});
    EXPECT_EQ(tree.Entries(), (Entries{"Мат.txt", "Mat.txt", "Дом", "Дом/Kot.txt", "Dom", "Ъ", "ЪЬ",
                                       ".Papka", ".Papka/Файл", ".d", ".d/Файл", "TSel",
                                       "TSel/Faiyl", "Ssilka", "Petlya", "Naruzhu"}));
    EXPECT_EQ(tree.Read("Мат.txt"), "cyrillic");
    EXPECT_EQ(tree.Read("Mat.txt"), "latin");
    EXPECT_EQ(tree.Read("Dom"), "Dom");
    EXPECT_EQ(tree.Read("Дом/Kot.txt"), "cat");
    EXPECT_EQ(tree.Read("TSel/Faiyl"), "target");
    EXPECT_EQ(fs::read_symlink(tree.Path("Ssilka")), "Цель");
    // The run is complete, but two names kept their letters: each is named, exit 3. The
    // signs alone (Ъ, ЪЬ) have no Latin name to fail to get.
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(Lines(result.err),
              (std::multiset<std::string>{
                  "kalvix: " + tree.Path("Мат.txt") + ": not renamed: File exists",
                  "kalvix: " + tree.Path("Дом") + ": not renamed: File exists"}));
    EXPECT_EQ(result.out, "");
}

TEST(CommandLineRun, ALatinNameTakenInAnotherLetterCaseIsTaken) {
    TempTree tree;
    tree.File("Мат2.txt", "cyrillic");
    tree.File("MAT2.txt", "latin");
    tree.File("Кот.txt");
    const Result result = Kalvix({"r", "o", tree.Root()});
    EXPECT_EQ(tree.Entries(), (Entries{"Мат2.txt", "MAT2.txt", "Kot.txt"}));
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "kalvix: " + tree.Path("Мат2.txt") + ": not renamed: File exists\n");
}

TEST(CommandLineRun, ArgumentsAsTheShellHandsThemOver) {
    TempTree tree;
    tree.File("Мой каталог/Дом/Кот");
    tree.File("Другой/Папка/Файл");
    // A relative directory, and a fourth argument, not read but named.
    Result result = Kalvix({"r", "o", "Мой каталог", "Другой"}, tree.Root());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "kalvix: extra argument 'Другой' ignored\n");
    EXPECT_EQ(tree.Entries(), (Entries{"Мой каталог", "Мой каталог/Dom", "Мой каталог/Dom/Kot",
                                       "Другой", "Другой/Папка", "Другой/Папка/Файл"}));
    // An empty item is an empty argument: here the second option argument, which switches
    // "do not rename subdirectories" off again, so the directory is renamed, not entered.
    result = Kalvix({"-r", "", "Другой", "Мой каталог"}, tree.Root());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "kalvix: extra argument 'Мой каталог' ignored\n");
    EXPECT_TRUE(tree.Entries().contains("Другой/Papka/Файл"));
    // "--" ends the program options, so an option argument may begin with two dashes.
    tree.File("Ёж");
    result = Kalvix({"--", "--x", "-o", "."}, tree.Root());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(tree.Entries().contains("YOzh"));
}

// A working directory whose path is longer than PATH_MAX, made step by step as the system
// allows: a relative directory is opened from it all the same, never through a full path
// the system would refuse, and the lines name each entry by the path as it was given.
TEST(CommandLineRun, ARelativeDirectoryUnderAWorkingDirectoryPastThePathLimit) {
    TempTree tree;
    const std::string script = R"sh(
        level=$(printf 'd%.0s' $(seq 120))
        for i in $(seq 40); do mkdir "$level" && cd "$level" || exit 99; done
        [ "$(pwd | wc -c)" -gt "$(getconf PATH_MAX /)" ] || exit 98
        mkdir -p 'Дир/Папка' && : > 'Дир/Ёж' && : > 'Кот' || exit 97
        "$1" --verbose r o 'Дир'; echo "status $?"
        "$1" --verbose r o .; echo "status $?"
        find . -mindepth 1 | LC_ALL=C sort
        cd "$2" && rm -rf "$level")sh";
    const Result result = RunCommand(
        {"/bin/bash", "-c", script, "bash", KALVIX_EXECUTABLE, tree.Root()}, tree.Root());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    const auto status = std::find(lines.begin(), lines.end(), "status 0");
    ASSERT_NE(status, lines.end()) << result.out;
    const auto second = std::find(status + 1, lines.end(), "status 0");
    ASSERT_NE(second, lines.end()) << result.out;
    EXPECT_EQ(Entries(lines.begin(), status),
              (Entries{"Дир/Ёж -> Дир/YOzh", "Дир/Папка -> Дир/Papka"}));
    EXPECT_EQ(Entries(status + 1, second), (Entries{"./Кот -> ./Kot", "./Дир -> ./Dir"}));
    EXPECT_EQ(std::vector<std::string>(second + 1, lines.end()),
              (std::vector<std::string>{"./Dir", "./Dir/Papka", "./Dir/YOzh", "./Kot"}));
}

// With the working directory removed, a relative directory names nothing: read from "/"
// it would name another directory.
TEST(CommandLineRun, ARelativeDirectoryWhenTheWorkingDirectoryIsGoneIsAnError) {
    TempTree tree;
    tree.File("gone/Файл");
    const Result result =
        RunCommand({"/bin/sh", "-c", "cd \"$1\" && rm -r \"$1\" && exec \"$2\" -r -o .", "sh",
                    tree.Path("gone"), KALVIX_EXECUTABLE},
                   "/");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kalvix: .: File not found.\n");
    EXPECT_EQ(result.out, "");
}

// An error line is one line whatever the path holds, and the shell reads the path back.
TEST(CommandLineRun, PathsWithControlCharactersAreWrittenForTheShell) {
    TempTree tree;
    for (const std::string name : {"но\nвый", "\x1b]0;title\x07", "it's \x1b[2J"}) {
        const std::string missing = tree.Path(name);
        const Result result = Kalvix({"r", "o", missing});
        EXPECT_EQ(result.status, 1);
        ASSERT_TRUE(result.err.starts_with("kalvix: $'")) << result.err;
        ASSERT_TRUE(result.err.ends_with("': File not found.\n")) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
        const std::string quoted = result.err.substr(8, result.err.size() - 8 - 18);
        const Result decoded =
            RunCommand({"/bin/bash", "-c", "eval \"printf %s $1\"", "bash", quoted}, "/");
        EXPECT_EQ(decoded.out, missing);
    }
}

// The program's name in a line is the one-line rule's too, and "kalvix" when argv[0] gives
// none; a line that cannot be written says why.
TEST(CommandLineRun, MessageLinesWhateverArgv0AndOutputHold) {
    const struct {
        std::string argv0;
        std::string line;
    } names[] = {
        {"", "kalvix: /nonexistent: File not found.\n"},
        {"x\n\x1b[31mX", "$'x\\n\\x1b[31mx': /nonexistent: File not found.\n"},
    };
    for (const auto& name : names) {
        const Result result =
            RunCommand({"/bin/bash", "-c", "exec -a \"$1\" \"$2\" r o /nonexistent", "bash",
                        name.argv0, KALVIX_EXECUTABLE},
                       "/");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, name.line);
    }
    TempTree tree;
    tree.File("Ель");
    const Result full = RunCommand({"/bin/sh", "-c", "exec \"$1\" --verbose r o \"$2\" >/dev/full",
                                    "sh", KALVIX_EXECUTABLE, tree.Root()},
                                   "/");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "kalvix: write error: No space left on device\n");
    EXPECT_EQ(tree.Entries(), (Entries{"El"}));
}

TEST(CommandLineRun, DirectoryThatIsNotThereRenamesNothing) {
    TempTree tree;
    tree.File("Файл");
    const struct {
        std::string argument;
        std::string line;
    } cases[] = {
        {"missing", "kalvix: missing: File not found.\n"},
        {tree.Path("Нет/такого"), "kalvix: " + tree.Path("Нет/такого") + ": File not found.\n"},
        {"Файл", "kalvix: Файл: I/O error 267 (Not a directory).\n"},
    };
    for (const auto& c : cases) {
        const Result result = Kalvix({"r", "o", c.argument}, tree.Root());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.line);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(tree.Entries(), (Entries{"Файл"}));
}

TEST(CommandLineRun, UsageErrorsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"-r"}, "kalvix: missing OPTION2 and DIRECTORY arguments"},
        {{"-r", "-o"}, "kalvix: missing DIRECTORY argument"},
        {{"-r", "-o", ""}, "kalvix: empty DIRECTORY argument"},
        {{"", "-r", "-o", "/tmp"}, "kalvix: empty OPTION1 argument"},
        {{"--bogus"}, "kalvix: unrecognized option '--bogus'"},
        {{"--help=x", "-r", "-o", "/tmp"}, "kalvix: option '--help' doesn't allow an argument"},
        {{"--ver", "-r", "-o", "/tmp"},
         "kalvix: option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
        {{"--job"}, "kalvix: option '--jobs' requires an argument"},
        {{"--jo"}, "kalvix: option '--jo' is ambiguous; possibilities: '--jobs' '--journal'"},
        {{"--journal"}, "kalvix: option '--journal' requires an argument"},
        {{"--journal=", "r", "o", "/tmp"}, "kalvix: --journal wants a file name, not ''"},
        {{"--journal", "j", "--dry-run", "r", "o", "/tmp"},
         "kalvix: option '--journal' cannot go with '--dry-run'"},
        {{"--undo", "j", "--journal=k"}, "kalvix: option '--undo' cannot go with '--journal'"},
        {{"--undo", "j", "--jobs", "2"}, "kalvix: option '--undo' cannot go with '--jobs'"},
        {{"--undo", "j", "r", "o", "/tmp"},
         "kalvix: option '--undo' takes no OPTION1 OPTION2 DIRECTORY: 'r'"},
        {{"--journal", "j"}, "kalvix: missing OPTION1 OPTION2 DIRECTORY for '--journal'"},
        {{"r", "o", "/tmp", "--dry-run"},
         "kalvix: '--dry-run' is a program option: put it before OPTION1"},
        {{"--dry-run"}, "kalvix: missing OPTION1 OPTION2 DIRECTORY for '--dry-run'"},
        {{"--verbose", "--dry-run", ""},
         "kalvix: missing OPTION1 OPTION2 DIRECTORY for '--verbose'"},
        {{"--jobs=0", "r", "o", "/tmp"}, "kalvix: --jobs wants a count from 1 to 256, not '0'"},
        {{"--jobs="}, "kalvix: --jobs wants a count from 1 to 256, not ''"},
        {{"--jobs"}, "kalvix: option '--jobs' requires an argument"},
        {{"--jobs", "8"}, "kalvix: missing OPTION1 OPTION2 DIRECTORY for '--jobs'"},
    };
    for (const auto& c : cases) {
        const Result result = Kalvix(c.args);
        EXPECT_EQ(result.status, 2) << c.line;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.line + "\nTry 'kalvix --help' for more information.\n");
    }
}

// A program option after OPTION1 would be read as an argument and the run made without it:
// it is refused, and nothing is walked. After "--" it is an argument.
TEST(CommandLineRun, AProgramOptionAfterOption1RenamesNothing) {
    TempTree tree;
    tree.File("Ель/Сосна");
    tree.File("Ёж");
    const Entries before = tree.Entries();
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"r", "o", tree.Root(), "--dry-run"},
                                               {"r", "--dry-run", tree.Root()},
                                               {"r", "o", tree.Root(), "extra", "--dry"},
                                               {"r", "o", tree.Root(), "--jobs=2"}}) {
        const Result result = Kalvix(args);
        EXPECT_EQ(result.status, 2) << args.back();
        EXPECT_TRUE(result.err.ends_with(
            " is a program option: put it before OPTION1\nTry 'kalvix --help' for more "
            "information.\n"))
            << result.err;
        EXPECT_EQ(tree.Entries(), before);
    }
    // OPTION2 "--dry-run" addresses "do not rename subdirectories" and switches it on;
    // "do not enter subdirectories" keeps its default, on.
    const Result literal = Kalvix({"--", "r", "--dry-run", tree.Root()});
    EXPECT_EQ(literal.status, 0) << literal.err;
    EXPECT_EQ(tree.Entries(), (Entries{"Ель", "Ель/Сосна", "YOzh"}));
}

// A dry run prints the plan, renames nothing and ends as the run would; the run then
// makes exactly that plan, and --verbose prints it as it goes.
TEST(CommandLineRun, ADryRunPrintsWhatTheRunThenDoes) {
    TempTree tree;
    MakeSample(tree);
    tree.File("Мат.txt");
    tree.File("MAT.txt");
    const Entries before = tree.Entries();
    const Result plan = Kalvix({"--dry-run", "r", "o", tree.Root()});
    EXPECT_EQ(plan.status, 3);
    EXPECT_EQ(plan.err, "kalvix: " + tree.Path("Мат.txt") + ": not renamed: File exists\n");
    EXPECT_EQ(tree.Entries(), before);
    const std::vector<std::string> lines = LinesInOrder(plan.out);
    // A directory renamed is walked under its new name, after its own line.
    const std::vector<std::string> expected{
        tree.Path("Ель.txt") + " -> " + tree.Path("El.txt"),
        tree.Path("Папка") + " -> " + tree.Path("Papka"),
        tree.Path("Papka/Файл.txt") + " -> " + tree.Path("Papka/Faiyl.txt"),
        tree.Path("Papka/Дно") + " -> " + tree.Path("Papka/Dno"),
        tree.Path("Papka/Dno/Ёж") + " -> " + tree.Path("Papka/Dno/YOzh"),
    };
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at(expected[1]), at(expected[2]));
    EXPECT_LT(at(expected[3]), at(expected[4]));

    // On one thread in the plan's order; on several in theirs.
    for (const char* jobs : {"1", "8"}) {
        TempTree copy;
        MakeSample(copy);
        copy.File("Мат.txt");
        copy.File("MAT.txt");
        std::string wanted = plan.out, wantedErr = plan.err;
        for (std::string* text : {&wanted, &wantedErr})
            for (std::size_t from; (from = text->find(tree.Root())) != std::string::npos;)
                text->replace(from, tree.Root().size(), copy.Root());
        const Result run = Kalvix({"--verbose", "--jobs", jobs, "r", "o", copy.Root()});
        EXPECT_EQ(run.status, plan.status);
        if (std::string(jobs) == "1") {
            EXPECT_EQ(run.out, wanted);
        } else {
            const std::vector<std::string> got = LinesInOrder(run.out), all = LinesInOrder(wanted);
            EXPECT_EQ(std::multiset<std::string>(got.begin(), got.end()),
                      std::multiset<std::string>(all.begin(), all.end()));
        }
        EXPECT_EQ(run.err, wantedErr);
        EXPECT_EQ(copy.Entries(), (Entries{"El.txt", "Papka", "Papka/Faiyl.txt", "Papka/Dno",
                                           "Papka/Dno/YOzh", "Мат.txt", "MAT.txt"}));
        // Nothing left to rename: the plan is empty.
        const Result again = Kalvix({"--dry-run", "r", "o", copy.Root()});
        EXPECT_EQ(again.out, "");
    }
}

// A path of a line the run wrote, as the shell reads it: in its $'...' form or as it stands.
std::string ShellWord(const std::string& written) {
    const Result word =
        RunCommand({"/bin/bash", "-c", "eval \"printf %s $1\"", "bash", written}, "/");
    EXPECT_EQ(word.status, 0) << written;
    return word.out;
}

// A byte a terminal could act on (a C0 or C1 control, DEL), or one that is no part of
// UTF-8 text.
bool HoldsRawControls(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || byte == 0xFF ||
            (byte == 0xC2 && next >= 0x80 && next <= 0x9F))
            return true;
    }
    return false;
}

// The lines of a dry run and of a verbose run stay one line a rename whatever the names
// hold, each path on either side of "->" read back by the shell as it is on disk; a
// path with nothing to fear is written as it is. The same for a name passed over.
TEST(CommandLineRun, RenameLinesOfHostileNamesAreOneLineTheShellReadsBack) {
    const std::vector<std::string> names = {
        "Мат\nновый",  "Ёж\t\r",     "Кот\x1b[31m", "Дом\x7f",
        "Пёс\xC2\x85",  // NEL, a C1 line break
        "Лес\xFF",     "Сад'\\\x01", "Чай",
    };
    const auto make = [&](const TempTree& tree) {
        for (const std::string& name : names)
            tree.File(name);
        tree.File("Папка\n/Файл\x1b");
        tree.File("Щи\x02");
        tree.File("SCi\x02", "latin");  // the Latin name of Щи, taken
    };
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> renames;
    for (const char* option : {"--verbose", "--dry-run"}) {
        TempTree tree;
        make(tree);
        const Entries before = tree.Entries();
        const Result run = Kalvix({option, "--jobs", "1", "r", "o", tree.Root()});
        EXPECT_EQ(run.status, 3) << option;
        EXPECT_FALSE(HoldsRawControls(run.out)) << option << ": " << run.out;
        EXPECT_FALSE(HoldsRawControls(run.err)) << option << ": " << run.err;
        for (const std::string& line : LinesInOrder(run.out)) {
            // No path here holds " -> ".
            const std::size_t arrow = line.find(" -> ");
            ASSERT_NE(arrow, std::string::npos) << line;
            ASSERT_EQ(line.find(" -> ", arrow + 1), std::string::npos) << line;
            const std::vector<std::string> written{line.substr(0, arrow), line.substr(arrow + 4)};
            std::vector<std::string> words;
            for (const std::string& path : written) {
                words.push_back(ShellWord(path));
                ASSERT_TRUE(words.back().starts_with(tree.Root() + "/")) << line;
                // Quoted exactly when the path holds what a line must not.
                EXPECT_EQ(path.starts_with("$'"), words.back() != path) << line;
            }
            EXPECT_EQ(line.starts_with("$'"), !line.starts_with(tree.Path("Чай"))) << line;
            renames[option].emplace_back(words[0].substr(tree.Root().size()),
                                         words[1].substr(tree.Root().size()));
        }
        const std::vector<std::string> errors = LinesInOrder(run.err);
        ASSERT_EQ(errors.size(), 1u) << run.err;
        const std::string suffix = ": not renamed: File exists";
        ASSERT_TRUE(errors[0].starts_with("kalvix: $'") && errors[0].ends_with(suffix))
            << errors[0];
        EXPECT_EQ(ShellWord(errors[0].substr(8, errors[0].size() - 8 - suffix.size())),
                  tree.Path("Щи\x02"));
        if (std::string(option) == "--dry-run") {
            EXPECT_EQ(tree.Entries(), before);
            continue;
        }
        // What the lines say was renamed is what the tree shows; the file in the renamed
        // directory is walked under the directory's new name.
        Entries gone, made, said, saidMade;
        const Entries after = tree.Entries();
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                            std::inserter(gone, gone.end()));
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::inserter(made, made.end()));
        for (const auto& [from, to] : renames[option]) {
            said.insert(from.substr(1));
            saidMade.insert(to.substr(1));
        }
        EXPECT_EQ(saidMade, made);
        EXPECT_TRUE(gone.erase("Папка\n/Файл\x1b") && said.erase("Papka\n/Файл\x1b"));
        EXPECT_EQ(said, gone);
        EXPECT_EQ(said.size(), names.size() + 1);
    }
    EXPECT_EQ(renames["--dry-run"], renames["--verbose"]);
}

TEST(CommandLineRun, HelpAndVersion) {
    // The GNU layout: usage, the rules with their examples, the program options, the exit
    // statuses, then where to report problems.
    const std::vector<std::string> sections{
        "Usage: kalvix [PROGRAM-OPTION]... [--] OPTION1 OPTION2 DIRECTORY\n",
        "\nOPTION1 addresses ",
        "\n  kalvix -r -o DIR   rename the files directly in DIR only\n",
        "\nProgram options, before OPTION1:\n",
        "\n      --dry-run       ",
        "\n      --verbose       ",
        "\n      --jobs N        ",
        "\n      --no-window     ",
        "\n      --progress      ",
        "\n      --journal FILE  ",
        "\n      --undo FILE     ",
        "\n  -h, --help          display this help and exit\n",
        "\n      --version       output version information and exit\n",
        "\n      --              end the program options",
        "\n  kalvix: PATH: not renamed: REASON\n",
        "\nExit status:\n  0  ",
        "\n  3  the run was complete",
        "\nReport problems to: <" KALVIX_BUG_TRACKER ">\n",
    };
    for (const char* help : {"--help", "-h"}) {
        const Result result = Kalvix({help, "-r", "-o", "/nonexistent"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        std::size_t at = 0;
        for (const std::string& section : sections) {
            const std::size_t found = result.out.find(section, at);
            EXPECT_NE(found, std::string::npos) << "not after the one before: " << section;
            at = found == std::string::npos ? at : found + 1;
        }
        EXPECT_TRUE(result.out.ends_with("\nKalvix Renamer home page: <" KALVIX_HOMEPAGE ">\n"))
            << result.out;
    }
    const Result version = Kalvix({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kalvix (Kalvix Renamer) " KALVIX_VERSION
                           "\n"
                           "Copyright (C) 2026 the Kalvix Renamer developers\n"
                           "License MIT: <https://opensource.org/licenses/MIT>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
    // Output that does not arrive is a failure, not a success.
    for (const char* option : {"--help", "--version"}) {
        const Result full = RunCommand(
            {"/bin/sh", "-c", "exec \"$1\" \"$2\" >/dev/full", "sh", KALVIX_EXECUTABLE, option},
            "/");
        EXPECT_EQ(full.status, 1) << option;
        EXPECT_EQ(full.err, "kalvix: write error: No space left on device\n") << option;
    }
}

TEST(CommandLineRun, TheLocaleChoosesTheLanguageOfTheMessages) {
    struct LocaleCase {
        testing::EnvironmentChanges locale;
        bool russian;
    };
    const std::optional<std::string> none;
    const LocaleCase cases[] = {
        {{{"LC_ALL", "ru_RU.UTF-8"}}, true},
        {{{"LC_ALL", none}, {"LANG", "ru_RU.UTF-8"}}, true},
        {{{"LC_ALL", none}, {"LANG", "C.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, true},
        {{{"LC_ALL", "ru_RU.UTF-8"}, {"LANGUAGE", "ru"}}, true},
        {{{"LC_ALL", "C"}}, false},
        {{{"LC_ALL", "C.UTF-8"}}, false},
        {{{"LC_ALL", none}, {"LANG", none}, {"LC_MESSAGES", none}}, false},
        // C.UTF-8 is a locale of its own to gettext: LANGUAGE names the language.
        {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "ru"}}, true},
        {{{"LC_ALL", "en_US.UTF-8"}}, false},
        // gettext reads LANGUAGE only where a locale other than C is chosen.
        {{{"LC_ALL", "C"}, {"LANGUAGE", "ru"}}, false},
        // There is no English catalogue: the messages as the sources write them.
        {{{"LC_ALL", "ru_RU.UTF-8"}, {"LANGUAGE", "en"}}, false},
        {{{"LC_ALL", none}, {"LANG", "ru_RU.UTF-8"}, {"LC_MESSAGES", "C"}}, false},
    };
    for (const LocaleCase& c : cases) {
        std::string said;
        for (const auto& [name, value] : c.locale)
            said += name + "=" + value.value_or("(unset)") + " ";
        const Result help = KalvixIn(c.locale, {"--help"});
        EXPECT_EQ(help.status, 0) << said;
        EXPECT_TRUE(help.out.starts_with(c.russian ? "Использование: kalvix [PROGRAM-OPTION]..."
                                                   : "Usage: kalvix [PROGRAM-OPTION]..."))
            << said << help.out;
        const Result wrong = KalvixIn(c.locale, {"--bogus"});
        EXPECT_EQ(wrong.status, 2) << said;
        EXPECT_EQ(wrong.err, c.russian ? "kalvix: нераспознанный параметр '--bogus'\n"
                                         "По команде «kalvix --help» можно получить "
                                         "дополнительную информацию.\n"
                                       : "kalvix: unrecognized option '--bogus'\n"
                                         "Try 'kalvix --help' for more information.\n")
            << said;
    }
}

// The columns of a line as a terminal shows it: one a code point of UTF-8.
std::size_t Columns(const std::string& line) {
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

TEST(CommandLineRun, HelpAndVersionInRussian) {
    const Result help = KalvixIn(kRussian, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // The options in the column the English text has, the statuses in theirs, each line
    // within 79 columns, which a terminal of 80 shows unwrapped.
    for (const char* line : {
             "\n  -h, --help          показать эту справку и выйти\n",
             "\n      --version       показать сведения о версии и выйти\n",
             "\n      --jobs N        обходить дерево в N потоках, от 1 до " KALVIX_MOST_JOBS_TEXT,
             "\n  kalvix: PATH: не переименовано: REASON\n",
             "\nКод выхода:\n  0  ",
             "\nОб ошибках сообщайте: <" KALVIX_BUG_TRACKER ">\n",
         })
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    EXPECT_TRUE(help.out.ends_with("\nДомашняя страница Kalvix Renamer: <" KALVIX_HOMEPAGE ">\n"));
    for (const std::string& line : LinesInOrder(help.out))
        EXPECT_LE(Columns(line), 79u) << line;
    const Result version = KalvixIn(kRussian, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kalvix (Kalvix Renamer) " KALVIX_VERSION
                           "\n"
                           "Copyright (C) 2026 the Kalvix Renamer developers\n"
                           "Лицензия MIT: <https://opensource.org/licenses/MIT>.\n"
                           "Это свободная программа: вы можете изменять и распространять её.\n"
                           "НЕТ НИКАКИХ ГАРАНТИЙ в той мере, в какой это допускает закон.\n");
}

TEST(CommandLineRun, UsageErrorsAndWarningsInRussian) {
    struct ErrorCase {
        std::vector<std::string> args;
        std::string line;
    };
    const ErrorCase cases[] = {
        {{"--jobs=0", "r", "o", "/tmp"}, "kalvix: для --jobs нужно число от 1 до 256, а не '0'"},
        {{"--jo"},
         "kalvix: параметр '--jo' неоднозначен; возможные варианты: '--jobs' '--journal'"},
        {{"--journal"}, "kalvix: параметру '--journal' нужен аргумент"},
        {{"r"}, "kalvix: не заданы аргументы OPTION2 и DIRECTORY"},
        {{"--undo", "j", "r", "o", "/tmp"},
         "kalvix: параметр '--undo' не принимает OPTION1 OPTION2 DIRECTORY: 'r'"},
    };
    for (const ErrorCase& c : cases) {
        const Result result = KalvixIn(kRussian, c.args);
        EXPECT_EQ(result.status, 2) << c.line;
        EXPECT_EQ(
            result.err,
            c.line + "\nПо команде «kalvix --help» можно получить дополнительную информацию.\n");
    }
    TempTree tree;
    tree.File("Ель");
    const Result extra = KalvixIn(kRussian, {"r", "o", tree.Root(), "Другой"});
    EXPECT_EQ(extra.status, 0);
    EXPECT_EQ(extra.err, "kalvix: лишний аргумент 'Другой' пропущен\n");
    EXPECT_EQ(tree.Entries(), (Entries{"El"}));
}

TEST(CommandLineRun, WhatARunPassesOverIsSaidInRussian) {
    // The system's words come in UTF-8 too where LC_CTYPE is C.
    const std::optional<std::string> none;
    for (const testing::EnvironmentChanges& locale :
         {kRussian, testing::EnvironmentChanges{
                        {"LC_ALL", none}, {"LANG", none}, {"LC_MESSAGES", "ru_RU.UTF-8"}}}) {
        TempTree tree;
        tree.File("Мат.txt", "cyrillic");
        tree.File("Mat.txt", "latin");
        tree.File("Дом/Кот");
        const Result result = KalvixIn(locale, {"--progress", "--verbose", "r", "o", tree.Root()});
        EXPECT_EQ(result.status, 3);
        // The renames' lines are read by scripts: they stay "OLD -> NEW".
        EXPECT_EQ(Lines(result.out), (std::multiset<std::string>{
                                         tree.Path("Дом") + " -> " + tree.Path("Dom"),
                                         tree.Path("Dom/Кот") + " -> " + tree.Path("Dom/Kot")}));
        EXPECT_EQ(Lines(result.err),
                  (std::multiset<std::string>{
                      "kalvix: " + tree.Path("Мат.txt") + ": не переименовано: Файл существует",
                      "kalvix: просмотрено 8, переименовано 2, не переименовано 1 за 0:00"}));
        EXPECT_EQ(tree.Entries(), (Entries{"Мат.txt", "Mat.txt", "Dom", "Dom/Kot"}));
        EXPECT_EQ(tree.Read("Мат.txt"), "cyrillic");
    }
    // The error texts of the input/output errors are the same in every language.
    const Result missing = KalvixIn(kRussian, {"--no-window", "r", "o", "/nonexistent"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kalvix: /nonexistent: File not found.\n");
}

TEST(CommandLineRun, TheUndoSpeaksRussianAndItsJournalDoesNot) {
    TempTree tree;
    tree.File("Папка/Файл");
    const TempTree place;
    const std::string journal = place.Path("journal");
    ASSERT_EQ(KalvixIn(kRussian, {"--journal", journal, "r", "o", tree.Root()}).status, 0);
    std::ifstream written(journal);
    std::string first;
    std::getline(written, first);
    EXPECT_EQ(first, "kalvix-journal 1");
    const Result undo = KalvixIn(kRussian, {"--undo", journal, "--verbose"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(tree.Entries(), (Entries{"Папка", "Папка/Файл"}));
    const Result again = KalvixIn(kRussian, {"--undo", journal, "--dry-run"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Lines(again.out),
              (std::multiset<std::string>{tree.Path("Папка") + ": уже под старым именем",
                                          tree.Path("Papka/Файл") + ": уже под старым именем"}));
    place.File("не журнал", "garbage\n");
    const Result refused = KalvixIn(kRussian, {"--undo", place.Path("не журнал")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kalvix: " + place.Path("не журнал") +
                               ": это не журнал этой программы; ничего не восстановлено\n");
}

// Runs the program as nobody: root enters, lists and changes every directory whatever
// its mode. The tree's directories are open to all unless a test closes them.
class AsNobody : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to make a tree that nobody may not enter";
        ASSERT_EQ(access("/usr/bin/setpriv", X_OK), 0) << "setpriv (util-linux) is missing";
        fs::permissions(sandbox.Root(), fs::perms::all);
        fs::copy_file(KALVIX_EXECUTABLE, executable);
        fs::permissions(executable, fs::perms::owner_all | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    }

    void OpenToAll(std::initializer_list<const char*> directories) const {
        for (const char* dir : directories)
            fs::permissions(sandbox.Path(dir), fs::perms::all);
    }

    // With `descriptors`, the run may open no more than that many descriptors.
    Result Run(const std::string& directory, int descriptors = 0) const {
        std::vector<std::string> command;
        if (descriptors > 0) {
            const std::string limit = std::to_string(descriptors);
            command = {"/usr/bin/prlimit", "--nofile=" + limit + ":" + limit};
        }
        const std::vector<std::string> run{"/usr/bin/setpriv",
                                           "--reuid=nobody",
                                           "--regid=nogroup",
                                           "--clear-groups",
                                           executable,
                                           "r",
                                           "o",
                                           sandbox.Path(directory)};
        command.insert(command.end(), run.begin(), run.end());
        return RunCommand(command, "/");
    }

    TempTree sandbox;
    const std::string executable = sandbox.Path("kalvix");
};

TEST_F(AsNobody, SubdirectoryThatCannotBeEnteredEndsTheRun) {
    sandbox.File("tree/Закрыто/Файл", "inside");
    sandbox.File("tree/Закрыто/Дно/Файл");
    OpenToAll({"tree", "tree/Закрыто", "tree/Закрыто/Дно"});
    // Owned by root, open to root alone.
    fs::permissions(sandbox.Path("tree/Закрыто"), fs::perms::owner_all);
    const Result result = Run("tree");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kalvix: " + sandbox.Path("tree/Zakrito") + ": File access denied.\n");
    // Its own rename came before the attempt to enter it, and stays.
    EXPECT_EQ(sandbox.Entries(), (Entries{"kalvix", "tree", "tree/Zakrito", "tree/Zakrito/Файл",
                                          "tree/Zakrito/Дно", "tree/Zakrito/Дно/Файл"}));
    EXPECT_EQ(sandbox.Read("tree/Zakrito/Файл"), "inside");
}

// A directory that can be entered but not read, and one whose entries may not be
// renamed: the run goes on, names both, and does not end as a success.
TEST_F(AsNobody, WhatCouldNotBeListedOrRenamedIsNamedAndTheRunEndsWithThree) {
    sandbox.File("tree/Тёмный/Файл");
    sandbox.File("tree/Чужой/Файл");
    sandbox.File("tree/Ель");
    OpenToAll({"tree"});
    fs::permissions(sandbox.Path("tree/Тёмный"), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(sandbox.Path("tree/Чужой"),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const Result result = Run("tree");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(
        Lines(result.err),
        (std::multiset<std::string>{
            "kalvix: " + sandbox.Path("tree/Tyomniiy") + ": not listed: Permission denied",
            "kalvix: " + sandbox.Path("tree/CHuzhoiy/Файл") + ": not renamed: Permission denied"}));
    EXPECT_EQ(sandbox.Entries(), (Entries{"kalvix", "tree", "tree/Tyomniiy", "tree/Tyomniiy/Файл",
                                          "tree/CHuzhoiy", "tree/CHuzhoiy/Файл", "tree/El"}));
}

// A directory that may be entered but not read is held without being opened for reading;
// listing it then needs a descriptor of its own. With none left, the run ends: no
// shortage is ever taken for an empty directory.
TEST_F(AsNobody, AListingThatFindsNoDescriptorLeftEndsTheRun) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own: a sanitized build "
                    "cannot run on four or five";
#endif
    sandbox.File("tree/Файл");
    fs::permissions(sandbox.Path("tree"), fs::perms::owner_all | fs::perms::others_exec);
    // Descriptors 0 to 2 are taken; the fourth holds the directory.
    Result result = Run("tree", 4);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kalvix: " + sandbox.Path("tree") + ": Too many open files.\n");
    result = Run("tree", 5);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "kalvix: " + sandbox.Path("tree") + ": not listed: Permission denied\n");
    EXPECT_EQ(sandbox.Entries(), (Entries{"kalvix", "tree", "tree/Файл"}));
}

}  // namespace
}  // namespace kalvix
