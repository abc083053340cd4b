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
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    const SystemError kTaken = NameTakenError();
    std::ostringstream errors, renames;
    RunReport report("kalvix", errors, &renames);
    EXPECT_EQ(report.Outcome(), RunOutcome::Complete);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                const std::string path = "/tree/" + std::string(40, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i) {
                    report.NotRenamed(path, kTaken);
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
    report.NotListed("/d", kTaken);
    EXPECT_EQ(report.Outcome(), RunOutcome::PassedOver);
    report.Failed(std::runtime_error("broken"));
    EXPECT_EQ(report.Outcome(), RunOutcome::InOutError);
    report.NotRenamed("/e", kTaken);
    report.Met(RunOutcome::Complete);
    EXPECT_EQ(report.Outcome(), RunOutcome::InOutError);
    EXPECT_EQ(report.WriteError(), 0);
}

TEST(RunReport, ALineThatCannotBeWrittenEndsTheRunAsAnInputOutputError) {
    std::ostringstream errors, renames;
    renames.setstate(std::ios::badbit);
    RunReport report("kalvix", errors, &renames);
    report.Renamed("/a", "/b");
    EXPECT_EQ(report.Outcome(), RunOutcome::InOutError);
    EXPECT_NE(report.WriteError(), 0);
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
    EXPECT_EQ(Merged(RunOutcome::UsageError, RunOutcome::PassedOver), RunOutcome::UsageError);
    EXPECT_EQ(Merged(RunOutcome::PassedOver, RunOutcome::InOutError), RunOutcome::InOutError);
}

}  // namespace
}  // namespace kalvix
