/*
 * Exercises the reporting side of a run: lines about entries passed over go to one stream, rename
 * lines to an optional second one, and the run's outcome is gathered along the way. String streams
 * stand in for both, so the tests compare exact bytes, including the sequence that clears the
 * status line. Two tests share one report among eight threads and read the streams only once an
 * inner scope has joined them. The others cover the status line's width, the summary and the exit
 * statuses.
 */
#include "RunReport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SystemErrors.h"

namespace kalvix {
namespace {

// The walk's threads report at once: every line arrives whole, and each one counts.
TEST(RunReport, LinesFromSeveralThreadsArriveWhole) {
    // Each stream gets 8 * 500 = 4000 lines but only one distinct text per thread, so a cut or
    // mixed line shows up as an extra key in `counted`.
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    const SystemError kTaken = NameTakenError();
    std::ostringstream errors, renames;
    RunReport report("kalvix", errors, &renames);
    EXPECT_EQ(report.Outcome(), RunOutcome::Complete);
    {
        // A jthread joins when destroyed, so leaving this scope waits for all the writers. The
        // streams are read without a lock after it.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // `t` is captured by value because the loop goes on changing it. Thread 0 writes a
                // path of 40 'a', thread 7 one of 40 'h', so a fragment from another thread is
                // easy to recognise.
                const std::string path = "/tree/" + std::string(40, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i) {
                    report.NotDone({Operation::Rename, path, kTaken});
                    report.Renamed(path, path + "-new");
                }
            });
    }
    EXPECT_EQ(report.Outcome(), RunOutcome::PassedOver);
    std::map<std::string, int> counted;
    for (const std::string& text : {errors.str(), renames.str()}) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            ++counted[line];
    }
    // Two kinds of line for 8 threads make 16 texts. This comes before the lookups below, since
    // operator[] would add missing keys to the map.
    ASSERT_EQ(counted.size(), 2u * kThreads) << "lines were cut or mixed";
    for (int t = 0; t < kThreads; ++t) {
        const std::string path = "/tree/" + std::string(40, static_cast<char>('a' + t));
        EXPECT_EQ(counted["kalvix: " + path + ": not renamed: " + SystemErrorText(kTaken)], kLines);
        EXPECT_EQ(counted[path + " -> " + path + "-new"], kLines);
    }
}

// The outcome is the heaviest of what the run met, whatever the order it came in.
TEST(RunReport, TheOutcomeIsTheHeaviestMet) {
    const SystemError kTaken = NameTakenError();
    std::ostringstream errors;
    RunReport report("kalvix", errors);
    report.Renamed("/a", "/b");
    EXPECT_EQ(report.Outcome(), RunOutcome::Complete);
    report.NotDone({Operation::List, "/d", kTaken});
    EXPECT_EQ(report.Outcome(), RunOutcome::PassedOver);
    report.Failed(std::runtime_error("broken"));
    EXPECT_EQ(report.Outcome(), RunOutcome::InOutError);
    // A lighter outcome that arrives after a heavier one must not replace it, not even an explicit
    // Complete.
    report.NotDone({Operation::Rename, "/e", kTaken});
    report.Met(RunOutcome::Complete);
    EXPECT_EQ(report.Outcome(), RunOutcome::InOutError);
    // The input/output error came from Failed, not from a stream that refused a line, so no write
    // error is recorded.
    EXPECT_EQ(report.WriteError(), 0);
}

TEST(RunReport, ALineThatCannotBeWrittenEndsTheRunAsAnInputOutputError) {
    std::ostringstream errors, renames;
    // With badbit set the stream takes no output, as when the disk behind it is full.
    renames.setstate(std::ios::badbit);
    RunReport report("kalvix", errors, &renames);
    report.Renamed("/a", "/b");
    EXPECT_EQ(report.Outcome(), RunOutcome::InOutError);
    EXPECT_NE(report.WriteError(), 0);
}

// The status line is drawn over itself, cleared before any other line and at the end,
// where the summary stays.
TEST(RunReport, TheStatusLineMakesWayForLinesAndTheSummary) {
    std::ostringstream errors, renames;
    RunReport report("kalvix", errors, &renames);
    ProgressCounter progress;
    report.CountIn(&progress);
    // The second argument is the number of entries to add: 1 here and 2 further down give the 3
    // examined of the later lines. The status line shows this path, so the rename that follows
    // does not change it.
    report.Examined("/t/Ель", 1);
    report.Renamed("/t/Ель", "/t/El");
    report.DrawProgress(80);
    report.DrawProgress(80);
    report.NotDone({Operation::Rename, "/t/Мат", NameTakenError()});
    report.Examined("/t/Мат", 2);
    report.DrawProgress(80);
    report.EndProgress();
    const std::string taken = SystemErrorText(NameTakenError());
    // The rename made before the first draw leaves no clearing sequence here, as no status line
    // was up yet. A status line has no newline of its own. The 0:00 needs the whole sequence to
    // finish within a second.
    EXPECT_EQ(errors.str(),
              "\r\x1b[K1 examined, 1 renamed, 0 not renamed, 0:00 /t/Ель"
              "\r\x1b[K1 examined, 1 renamed, 0 not renamed, 0:00 /t/Ель"
              "\r\x1b[Kkalvix: /t/Мат: not renamed: " +
                  taken +
                  "\n"
                  "\r\x1b[K3 examined, 1 renamed, 1 not renamed, 0:00 /t/Мат"
                  "\r\x1b[Kkalvix: 3 examined, 1 renamed, 1 not renamed in 0:00\n");
    // A rename's line on the other stream clears the status line too.
    report.DrawProgress(80);
    report.Renamed("/t/a", "/t/b");
    EXPECT_TRUE(errors.str().ends_with("\r\x1b[K")) << errors.str();
    EXPECT_EQ(renames.str(), "/t/Ель -> /t/El\n/t/a -> /t/b\n");
}

// The walk's threads count while the ticker redraws: every count arrives, and every line
// stays whole between the status lines.
TEST(RunReport, ProgressFromSeveralThreadsWhileTheLineIsRedrawn) {
    constexpr int kThreads = 8;
    constexpr int kEntries = 2000;
    std::ostringstream errors;
    RunReport report("kalvix", errors);
    ProgressCounter progress;
    report.CountIn(&progress);
    {
        // Declared before the threads, so destroyed after they are joined: the line is redrawn for
        // as long as they count.
        ProgressTicker ticker([&] { report.DrawProgress(70); });
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                const std::string path = "/tree/" + std::string(30, static_cast<char>('a' + t));
                for (int i = 0; i < kEntries; ++i) {
                    report.Examined(path, 2);
                    report.Renamed(path, path + "-new");
                    // True for i = 0, 100, ..., 1900: 20 times a thread, 160 in all.
                    if (i % 100 == 0)
                        report.NotDone({Operation::Rename, path, NameTakenError()});
                    // Four pauses a thread, each one ticker period long, let redraws fall between
                    // the counts instead of after them.
                    if (i % 500 == 0)
                        std::this_thread::sleep_for(ProgressTicker::kPeriod);
                }
            });
    }
    report.EndProgress();
    const ProgressCounts counts = progress.Counts();
    // 8 * 2000 * 2 = 32000 entries examined, half as many renamed. A lost update in any thread
    // makes a total fall short.
    EXPECT_EQ(counts.examined, 2u * kThreads * kEntries);
    EXPECT_EQ(counts.renamed, 1u * kThreads * kEntries);
    EXPECT_EQ(counts.notRenamed, kThreads * kEntries / 100u);
    std::istringstream in(errors.str());
    std::size_t passedOver = 0, draws = 0;
    for (std::string line; std::getline(in, line);) {
        // What a terminal shows of the line: what follows its last clearing.
        const std::size_t cleared = line.rfind("\r\x1b[K");
        draws += line.find("\r\x1b[K") != std::string::npos;
        // The clearing sequence is four bytes long: CR, ESC, '[' and 'K'.
        const std::string shown = cleared == std::string::npos ? line : line.substr(cleared + 4);
        if (shown.ends_with(": not renamed: " + SystemErrorText(NameTakenError()))) {
            EXPECT_TRUE(shown.starts_with("kalvix: /tree/")) << "mixed with a status line";
            ++passedOver;
            continue;
        }
        // The summary, whatever the time it took.
        const std::string summary = ProgressSummary("kalvix", counts, {});
        // The report has no rename stream, so a line that is not about a passed-over entry can
        // only be the summary. Both sides are cut at the last " in " to drop the elapsed time.
        EXPECT_EQ(shown.substr(0, shown.rfind(" in ")), summary.substr(0, summary.rfind(" in ")));
    }
    EXPECT_EQ(passedOver, counts.notRenamed);
    EXPECT_GT(draws, 0u) << "the ticker never drew: the test tests nothing";
}

TEST(ProgressLine, TheStatusLineFitsTheTerminal) {
    using std::chrono::seconds;
    const ProgressCounts counts{12, 3, 1};
    // 43 columns; 65 seconds are written 1:05.
    const std::string head = "12 examined, 3 renamed, 1 not renamed, 1:05";
    EXPECT_EQ(ProgressStatus(counts, seconds(65), "/srv/a", 80), head + " /srv/a");
    EXPECT_EQ(ProgressStatus(counts, seconds(65), "", 80), head);
    // The path loses its beginning; the last column stays free: 59 columns on 60.
    const std::string cut = ProgressStatus(counts, seconds(65), "/srv/music/Альбом/Песня.mp3", 60);
    // 43 columns of head, a space and 15 of shortened path make 59. Cyrillic letters count as one
    // column each, not as two bytes.
    EXPECT_EQ(cut, head + " ...ом/Песня.mp3");
    // With no room for a path the counts themselves are cut at the end, to 19 columns of 20.
    EXPECT_EQ(ProgressStatus(counts, seconds(5), "/x", 20), "12 examined, 3 rena");
    // One line whatever the path holds.
    EXPECT_EQ(ProgressStatus(counts, seconds(0), "/a\nb", 80),
              "12 examined, 3 renamed, 1 not renamed, 0:00 $'/a\\nb'");
    // Minutes do not roll over into hours: 3725 = 62 * 60 + 5.
    EXPECT_EQ(ProgressSummary("kalvix", counts, seconds(3725)),
              "kalvix: 12 examined, 3 renamed, 1 not renamed in 62:05");
}

TEST(RunOutcome, ExitStatuses) {
    const std::pair<RunOutcome, int> statuses[] = {
        {RunOutcome::Complete, 0},
        {RunOutcome::PassedOver, 3},
        {RunOutcome::InOutError, 1},
        {RunOutcome::UsageError, 2},
    };
    for (const auto& [outcome, status] : statuses)
        EXPECT_EQ(ExitStatus(outcome), status);
    // Weight does not follow the exit status: 2 and 1 both outweigh 3. The heavier outcome stands
    // first here and second below, so the argument order is covered too.
    EXPECT_EQ(Merged(RunOutcome::UsageError, RunOutcome::PassedOver), RunOutcome::UsageError);
    EXPECT_EQ(Merged(RunOutcome::PassedOver, RunOutcome::InOutError), RunOutcome::InOutError);
}

}  // namespace
}  // namespace kalvix
