#include "RunReport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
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
    EXPECT_FALSE(report.PassedOver());
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                const std::string path = "/tree/" + std::string(40, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i) {
                    report.NotDone({Operation::Rename, path, kTaken});
                    report.Renamed(path, path + "-new");
                }
            });
    }
    EXPECT_TRUE(report.PassedOver());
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

}  // namespace
}  // namespace kalvix
