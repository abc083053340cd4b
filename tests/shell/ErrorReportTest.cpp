#include "ErrorReport.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "InOutError.h"

namespace kalvix {
namespace {

TEST(ErrorReport, ApplicationTitle) {
    EXPECT_EQ(ApplicationTitle("/work/build/kalvix"), "kalvix");
    EXPECT_EQ(ApplicationTitle("KALVIX.EXE"), "Kalvix");
    EXPECT_EQ(ApplicationTitle("./my.tool.bin"), "my");
    EXPECT_EQ(ApplicationTitle("kalvix"), "kalvix");
}

TEST(ErrorReport, FullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(WithFullStop("File access denied"), "File access denied.");
    EXPECT_EQ(WithFullStop("I/O error 21"), "I/O error 21.");
    EXPECT_EQ(WithFullStop(""), "");
    EXPECT_EQ(WithFullStop("Done."), "Done.");
    EXPECT_EQ(WithFullStop("Really!"), "Really!");  // '!' is below '.'
    EXPECT_EQ(WithFullStop("a/"), "a/.");
    EXPECT_EQ(WithFullStop("Ошибка"), "Ошибка.");
}

TEST(ErrorReport, BoxTextAndLine) {
    const EInOutError denied(5, "/srv/Секрет");
    EXPECT_EQ(ErrorBoxText(denied), "File access denied.");
    EXPECT_EQ(ErrorLine("kalvix", denied), "kalvix: /srv/Секрет: File access denied.");
    const std::runtime_error other("out of memory");
    EXPECT_EQ(ErrorBoxText(other), "out of memory.");
    EXPECT_EQ(ErrorLine("kalvix", other), "kalvix: out of memory.");
}

}  // namespace
}  // namespace kalvix
