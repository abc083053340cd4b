/*
 * Opens the real about box and examines it from inside its own modal loop. ShowAboutBox returns
 * only when the box is closed, so WithAboutBox arms a timer first, and the timer's handler runs
 * the test's action on the box and then closes whatever is still open. The returned Outcome tells
 * the test whether a box came up and whether the action itself closed it. Two parameterised suites
 * go through the ways to close the box and the ways its parent can be coloured. A QApplication
 * must exist before any of these tests runs.
 */
#include "AboutBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWhatsThis>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <string>

#include "AboutText.h"

namespace kalvix {
namespace {

using BoxAction = std::function<void(QMessageBox&)>;

// Both flags start false, so a box that never came up reads as neither opened nor closed. Tests
// check `opened` because the checks inside an action are skipped without a box.
struct Outcome {
    bool opened = false;
    bool closedByAction = false;
};

// topLevelWidgets lists hidden windows as well, hence the visibility check.
QList<QMessageBox*> VisibleMessageBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes << box;
    return boxes;
}

// Calls ShowAboutBox and, once its box is up, runs `action` on it. A box the action has
// not closed is closed afterwards, so a failing test never hangs.
Outcome WithAboutBox(QWidget* parent, const BoxAction& action) {
    Outcome outcome;
    // Armed before ShowAboutBox because that call blocks. With an interval of 0 the timer fires
    // once an event loop runs, which is the box's own.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Null when no modal window is up or when it is not a message box; the action is then
        // skipped and `opened` stays false.
        if (box) {
            outcome.opened = true;
            action(*box);
            // Read before the clean-up below, so a box closed by force does not count as closed by
            // the action.
            outcome.closedByAction = !box->isVisible();
        }
        // Goes through every visible message box, not just the active one, so that a second box
        // cannot keep the modal loop running either.
        for (QMessageBox* left : VisibleMessageBoxes())
            left->done(0);
    });
    timer.start(0);
    ShowAboutBox(parent);
    return outcome;
}

// Where the keyboard sends keys while the box is up.
QWidget* KeyTarget(QMessageBox& box) {
    // QTest sends a key straight to the widget it is given, so the focused child has to be looked
    // up; without one the box itself gets the key.
    return box.focusWidget() ? box.focusWidget() : &box;
}

// The label QMessageBox shows its text in.
const QLabel* TextLabel(const QMessageBox& box) {
    // The object name is internal to Qt. Should it differ, findChild returns null, which is why
    // callers assert on the result before using it.
    return box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

// The text separates its lines with CR LF, while the box is expected to hold plain LF.
QString ShownText() {
    return QString::fromUtf8(kAboutText.data(), static_cast<qsizetype>(kAboutText.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

TEST(AboutBox, ShowsTheAboutTextWithInformationIconAndOneOkButton) {
    const Outcome outcome = WithAboutBox(nullptr, [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Information"));
        EXPECT_EQ(box.icon(), QMessageBox::Information);
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        EXPECT_EQ(box.text(), ShownText());

        const QList<QAbstractButton*> buttons = box.buttons();
        // An ASSERT in an action returns from the lambda only. WithAboutBox still closes the box,
        // and the test goes on after the call.
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
        EXPECT_EQ(box.standardButton(buttons[0]), QMessageBox::Ok);
        EXPECT_EQ(box.defaultButton(), buttons[0]);
        EXPECT_EQ(box.escapeButton(), buttons[0]);
        EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));

        // A button's own geometry is relative to its direct parent, which need not be the box, so
        // the corner is mapped into the box's coordinates before comparing.
        const QRect ok(buttons[0]->mapTo(&box, QPoint(0, 0)), buttons[0]->size());
        EXPECT_LE(std::abs(ok.center().x() - box.rect().center().x()), 2) << "OK is not centred";
        const QLabel* label = TextLabel(box);
        ASSERT_NE(label, nullptr);
        EXPECT_GT(ok.top(), label->geometry().bottom()) << "OK is not below the text";
    });
    EXPECT_TRUE(outcome.opened);
}

TEST(AboutBox, IsModalFixedInSizeAndCentredOnTheScreen) {
    // Where the main window stands: the box is centred on the screen, not over it.
    QWidget window(nullptr, Qt::Tool);
    window.setGeometry(222, 109, 208, 320);
    window.show();
    const Outcome outcome = WithAboutBox(&window, [](QMessageBox& box) {
        EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        // Equal minimum and maximum sizes are what keeps the user from resizing the box.
        EXPECT_EQ(box.minimumSize(), box.maximumSize());
        EXPECT_EQ(box.size(), box.minimumSize());

        const QRect screen = box.screen()->availableGeometry();
        // frameGeometry includes the title bar and borders. The allowance of 2 is for |x| + |y|
        // together: an offset of (1, 1) passes, (2, 1) does not.
        const QPoint offset = box.frameGeometry().center() - screen.center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
        // Long lines wrap at a word boundary rather than widen the box past half the screen.
        const QLabel* label = TextLabel(box);
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->width(), box.screen()->geometry().width() / 2);
    });
    EXPECT_TRUE(outcome.opened);
}

// `name` becomes the last part of the test's name, so it must be unique and made of letters and
// digits.
struct CloseCase {
    const char* name;
    BoxAction close;
};

// Without this overload GoogleTest would print the case as raw bytes in its messages.
void PrintTo(const CloseCase& test, std::ostream* out) {
    *out << test.name;
}

class AboutBoxCloseTest : public testing::TestWithParam<CloseCase> {};

TEST_P(AboutBoxCloseTest, ClosesTheBox) {
    const Outcome outcome = WithAboutBox(nullptr, GetParam().close);
    EXPECT_TRUE(outcome.opened);
    EXPECT_TRUE(outcome.closedByAction);
    EXPECT_TRUE(VisibleMessageBoxes().isEmpty());
}

// Return and the keypad's Enter are separate key codes in Qt, so each has a case of its own.
const CloseCase kCloseCases[] = {
    {"Escape", [](QMessageBox& box) { QTest::keyClick(KeyTarget(box), Qt::Key_Escape); }},
    {"Return", [](QMessageBox& box) { QTest::keyClick(KeyTarget(box), Qt::Key_Return); }},
    {"KeypadEnter",
     [](QMessageBox& box) { QTest::keyClick(KeyTarget(box), Qt::Key_Enter, Qt::KeypadModifier); }},
    {"ClickOnOk",
     [](QMessageBox& box) { QTest::mouseClick(box.buttons().value(0), Qt::LeftButton); }},
    {"TitleBarCloseBox", [](QMessageBox& box) { box.close(); }},
};

INSTANTIATE_TEST_SUITE_P(AboutBox, AboutBoxCloseTest, testing::ValuesIn(kCloseCases),
                         [](const testing::TestParamInfo<CloseCase>& test) {
                             return std::string(test.param.name);
                         });

// The keys go to the box, not to KeyTarget: Space sent to a focused push button would press it and
// close the box.
TEST(AboutBox, KeysThatDoNotCloseItLeaveItOpen) {
    for (const Qt::Key key : {Qt::Key_F1, Qt::Key_Space, Qt::Key_A, Qt::Key_Shift}) {
        const Outcome outcome =
            WithAboutBox(nullptr, [key](QMessageBox& box) { QTest::keyClick(&box, key); });
        EXPECT_TRUE(outcome.opened) << key;
        EXPECT_FALSE(outcome.closedByAction) << key;
    }
}

TEST(AboutBox, OpensAnewAfterItWasClosed) {
    const BoxAction escape = [](QMessageBox& box) {
        QTest::keyClick(KeyTarget(box), Qt::Key_Escape);
    };
    EXPECT_TRUE(WithAboutBox(nullptr, escape).closedByAction);
    EXPECT_TRUE(WithAboutBox(nullptr, escape).closedByAction);
}

TEST(AboutBox, CtrlCCopiesCaptionTextAndButtonInTheStandardLayout) {
    // Known text goes in first, so that a copy that does nothing cannot pass on what an earlier
    // test left behind.
    QApplication::clipboard()->setText(QStringLiteral("left over"));
    const Outcome outcome = WithAboutBox(nullptr, [](QMessageBox& box) {
        QTest::keyClick(KeyTarget(box), Qt::Key_C, Qt::ControlModifier);
    });
    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.closedByAction);
    const QString separator = QStringLiteral("---------------------------\n");
    EXPECT_EQ(QApplication::clipboard()->text(), separator + "Information\n" + separator +
                                                     ShownText() + "\n" + separator + "OK\n" +
                                                     separator);
}

// Opens the about box on every F1 release anywhere in the application, as a window that
// previews its keys might: the box itself must keep a second one from opening.
class F1AnywhereFilter : public QObject {
  public:
    explicit F1AnywhereFilter(QWidget* window) : window_(window) {}
    int releases = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type is checked first because the cast to QKeyEvent is valid only for key events.
        if (event->type() == QEvent::KeyRelease &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
            ++releases;
            ShowAboutBox(window_);
        }
        // The event is passed on rather than swallowed, so the box still sees the F1 it has to
        // deal with.
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget* window_;
};

TEST(AboutBox, F1InsideTheBoxOpensNoSecondBoxAndNoHelp) {
    QWidget window;
    window.show();
    F1AnywhereFilter filter(&window);
    qApp->installEventFilter(&filter);
    bool secondBoxOpened = false;
    const Outcome outcome = WithAboutBox(&window, [&](QMessageBox& box) {
        // Should a second box open, this closes it again, every time, so that the test
        // fails instead of hanging.
        QTimer rescue;
        // Fires inside the nested event loop a second box would run, where the action itself is
        // stuck in keyClick. The cast is to QDialog so that other kinds of dialog are caught too.
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (other && other != &box) {
                secondBoxOpened = true;
                other->done(0);
            }
        });
        rescue.start(0);
        // Shift+F1 is Qt's usual key for What's This mode, which is checked below.
        for (const auto modifier : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier})
            QTest::keyClick(KeyTarget(box), Qt::Key_F1, modifier);
        EXPECT_EQ(VisibleMessageBoxes().size(), 1);
        EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    });
    qApp->removeEventFilter(&filter);
    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.closedByAction);
    // An application-wide filter can see one key event several times as it passes from a widget to
    // its parents, so three clicks give three releases or more.
    EXPECT_GE(filter.releases, 3);
    EXPECT_FALSE(secondBoxOpened);
}

struct ColourCase {
    const char* name;
    std::function<void(QWidget&)> paint;
};

void PrintTo(const ColourCase& test, std::ostream* out) {
    *out << test.name;
}

class AboutBoxColourTest : public testing::TestWithParam<ColourCase> {};

// The main window paints itself blue-violet with yellow text; the box keeps the
// desktop's colours whichever way the window does it.
TEST_P(AboutBoxColourTest, KeepsTheDesktopColoursOfTheApplication) {
    const QPalette desktop = QApplication::palette();
    QWidget window;
    GetParam().paint(window);
    auto* windowLabel = new QLabel(QStringLiteral("Start"), &window);
    window.show();
    // A check on the test itself: if the window's colours did not reach a child label, the box
    // would keep the desktop's colours for no reason of its own.
    ASSERT_EQ(windowLabel->palette().color(QPalette::WindowText), QColor(Qt::yellow))
        << "the window's colours did not take";

    const Outcome outcome = WithAboutBox(&window, [&](QMessageBox& box) {
        const QLabel* label = TextLabel(box);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  desktop.color(QPalette::WindowText));
        EXPECT_EQ(box.palette().color(QPalette::Window), desktop.color(QPalette::Window));
        EXPECT_EQ(box.buttons().value(0)->palette().color(QPalette::ButtonText),
                  desktop.color(QPalette::ButtonText));
        // windowHandle is null until the native window exists. The transient parent shows that the
        // box still belongs to the window although it does not take its colours.
        ASSERT_NE(box.windowHandle(), nullptr);
        EXPECT_EQ(box.windowHandle()->transientParent(), window.windowHandle());
    });
    EXPECT_TRUE(outcome.opened);
}

const ColourCase kColourCases[] = {
    {"Palette",
     [](QWidget& window) {
         // palette() gives a copy to work on; the window changes only at setPalette.
         QPalette palette = window.palette();
         palette.setColor(QPalette::Window, QColor(0x8a, 0x2b, 0xe2));
         palette.setColor(QPalette::Button, QColor(0x8a, 0x2b, 0xe2));
         palette.setColor(QPalette::WindowText, Qt::yellow);
         palette.setColor(QPalette::ButtonText, Qt::yellow);
         window.setPalette(palette);
     }},
    {"StyleSheet",
     [](QWidget& window) {
         // A rule without a selector applies to the window and to its child widgets, which a
         // palette reaches by inheritance instead.
         window.setStyleSheet(QStringLiteral("color: yellow; background-color: blueviolet;"));
     }},
};

INSTANTIATE_TEST_SUITE_P(AboutBox, AboutBoxColourTest, testing::ValuesIn(kColourCases),
                         [](const testing::TestParamInfo<ColourCase>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
}  // namespace kalvix
