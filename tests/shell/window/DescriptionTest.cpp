// The window's stored description, which both windows draw: its texts, written out here
// and nowhere else in the tests (the windows' tests check that each control shows the
// description's), and the rules its geometry, font and colours keep.
#include <gtest/gtest.h>

#include <string_view>

#include "WindowDescription.h"

namespace kalvix {
namespace {

using std::u16string_view;

TEST(Description, TheTextsTheWindowShows) {
    EXPECT_EQ(u16string_view(form::kDoNotRenameCaption), u"Непереименовывать подкаталоги");
    EXPECT_EQ(u16string_view(form::kDoNotEnterCaption), u"Незаходить в подкаталоги");
    EXPECT_EQ(u16string_view(form::kDriveComboName), u"Диск");
    EXPECT_EQ(u16string_view(form::kDirectoryListName), u"Каталог");
    EXPECT_EQ(u16string_view(form::kPanelName), u"Параметры");
    EXPECT_TRUE(u16string_view(form::kCaption).starts_with(u"Kalvix Renamer v "));
    EXPECT_EQ(u16string_view(form::kFontFace), u"MS Sans Serif");
}

int Right(form::Box box) {
    return box.left + box.width;
}
int Bottom(form::Box box) {
    return box.top + box.height;
}
bool Inside(form::Box inner, form::Box outer) {
    return inner.left >= 0 && inner.top >= 0 && Right(inner) <= outer.width &&
           Bottom(inner) <= outer.height;
}
bool Apart(form::Box a, form::Box b) {
    return Right(a) <= b.left || Right(b) <= a.left || Bottom(a) <= b.top || Bottom(b) <= a.top;
}

// The selector, the list and the panel fill the client area from top to bottom, full
// width, without a gap or an overlap; the options and the button lie inside the panel,
// and the button is clear of both options.
TEST(Description, TheControlsTileTheClientArea) {
    const form::Box rows[] = {form::kDriveComboGeometry, form::kDirectoryListGeometry,
                              form::kPanelGeometry};
    int top = 0;
    for (const form::Box& row : rows) {
        EXPECT_EQ(row.left, 0);
        EXPECT_EQ(row.width, form::kClientSize.width);
        EXPECT_EQ(row.top, top);
        EXPECT_GT(row.height, 0);
        top = Bottom(row);
    }
    EXPECT_EQ(top, form::kClientSize.height);
    for (const form::Box& control :
         {form::kCheckBox1Geometry, form::kCheckBox2Geometry, form::kSpeedButtonGeometry}) {
        EXPECT_TRUE(Inside(control, form::kPanelGeometry));
        EXPECT_GT(control.width, 0);
        EXPECT_GT(control.height, 0);
    }
    EXPECT_TRUE(Apart(form::kSpeedButtonGeometry, form::kCheckBox1Geometry));
    EXPECT_TRUE(Apart(form::kSpeedButtonGeometry, form::kCheckBox2Geometry));
    // The second option stands below the first.
    EXPECT_GT(form::kCheckBox2Geometry.top, form::kCheckBox1Geometry.top);
}

// At its place, with a frame as wide as Windows' widest tool window frame and title bar,
// the window is whole on the smallest screen the program runs on, 640 x 480.
TEST(Description, TheWindowFitsTheSmallestScreenAtItsPlace) {
    constexpr int kBorder = 8;
    constexpr int kTitleBar = 32;
    EXPECT_GE(form::kPosition.x, 0);
    EXPECT_GE(form::kPosition.y, 0);
    EXPECT_LE(form::kPosition.x + kBorder + form::kClientSize.width + kBorder, 640);
    EXPECT_LE(form::kPosition.y + kTitleBar + form::kClientSize.height + kBorder, 480);
}

// Eight points at the design's pixels per inch, to the nearest pixel as MulDiv gives it.
TEST(Description, TheFontIsEightPoints) {
    EXPECT_EQ(form::kFontPixels, (8 * form::kDesignDpi + 36) / 72);
}

// Plain colours: no system colour's flag in the high byte, and the parts make the whole.
TEST(Description, TheColoursAreTheirRedGreenAndBlue) {
    for (const form::Colour colour :
         {form::kWindowColour, form::kListColour, form::kWindowText, form::kListText}) {
        EXPECT_EQ(colour >> 24, 0u) << colour;
        EXPECT_EQ(static_cast<form::Colour>(form::Red(colour) | form::Green(colour) << 8 |
                                            form::Blue(colour) << 16),
                  colour);
    }
    // The text stands out from the ground it is drawn on.
    EXPECT_NE(form::kWindowText, form::kWindowColour);
    EXPECT_NE(form::kListText, form::kListColour);
}

}  // namespace
}  // namespace kalvix
