// The real window under Qt's offscreen platform, on real directory trees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "Application.h"
#include "FakeRefusingFileSystem.h"
#include "InOutError.h"
#include "Placement.h"
#include "PosixFileSystem.h"
#include "ProcessDirectory.h"
#include "ProgramVersion.h"
#include "TJvCheckBox.h"
#include "TJvDirectoryListBox.h"
#include "TJvDriveCombo.h"
#include "TJvPanel.h"
#include "TJvSpeedButton.h"
#include "TempTree.h"
#include "Unit1.h"
#include "WindowSettings.h"

namespace kalvix {
namespace {

namespace fs = std::filesystem;
using testing::FakeRefusingFileSystem;
using testing::TempTree;

// What a message box showed, and the Start button at that moment.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString startCaption;
    bool startEnabled = false;
    bool closedByKey = false;
    QString copied;  // what Ctrl+C in the box put on the clipboard
};

// Watches for modal message boxes, records each and closes it: with `closeKey` when one
// is given, else by clicking its button.
class BoxWatcher {
  public:
    explicit BoxWatcher(TForm1* form = nullptr, int closeKey = 0)
        : form_(form), closeKey_(closeKey) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    std::vector<SeenBox> seen;

  private:
    // A box shown while a window is created comes before the window's pointer exists.
    static const TForm1* FormBeingMade() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (const auto* form = qobject_cast<const TForm1*>(widget))
                return form;
        return nullptr;
    }

    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        SeenBox record{box->windowTitle(), box->text(), box->icon(), {}, {}, false, false, {}};
        for (const QAbstractButton* button : box->buttons())
            record.buttons << button->text().remove(u'&');
        if (const TForm1* form = form_ != nullptr ? form_ : FormBeingMade()) {
            record.startCaption = form->JvSpeedButton1->Caption();
            record.startEnabled = form->JvSpeedButton1->isEnabled();
        }
        // As the user's keys go: to the button with the focus, which passes it on.
        QApplication::clipboard()->clear();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_C,
                        Qt::ControlModifier);
        record.copied = QApplication::clipboard()->text();
        if (closeKey_ != 0) {
            QTest::keyClick(box, static_cast<Qt::Key>(closeKey_));
            record.closedByKey = !box->isVisible();
        }
        if (box->isVisible())
            box->buttons().front()->click();
        seen.push_back(record);
    }

    TForm1* form_;
    int closeKey_;
    QTimer timer_;
};

// The Start button as it was painted, one frame for each paint.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(TJvSpeedButton* button) : button_(button) {
        button->installEventFilter(this);
    }

    struct Frame {
        QString caption;
        bool enabled;
        bool operator==(const Frame&) const = default;
        friend void PrintTo(const Frame& frame, std::ostream* out) {
            *out << frame.caption.toStdString() << (frame.enabled ? "" : " (disabled)");
        }
    };
    std::vector<Frame> frames;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            frames.push_back({button_->Caption(), button_->isEnabled()});
        return false;
    }

  private:
    TJvSpeedButton* button_;
};

class Window : public ::testing::Test {
  protected:
    // Volumes: the root and the tree's a and b.
    std::unique_ptr<TForm1> Make(FileSystem* fileSystem = nullptr,
                                 std::optional<FailedRun> failedRun = std::nullopt) {
        WindowSetup setup;
        setup.fileSystem = fileSystem;
        setup.failedRun = std::move(failedRun);
        setup.volumes = {{"/", ""}, {tree_.Path("a"), "Alpha"}, {tree_.Path("b"), "Beta"}};
        return std::make_unique<TForm1>(std::move(setup));
    }

    static void Show(TForm1& form) {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    static QStringList RowTexts(const TForm1& form) {
        QStringList texts;
        for (int i = 0; i < form.JvDirectoryListBox1->count(); ++i)
            texts << form.JvDirectoryListBox1->item(i)->text();
        return texts;
    }

    static int RowOf(const TForm1& form, const QString& text) {
        const auto found = form.JvDirectoryListBox1->findItems(text, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.isEmpty() ? -1 : form.JvDirectoryListBox1->row(found.front());
    }

    static void ClickRow(TForm1& form, int row) {
        TJvDirectoryListBox* list = form.JvDirectoryListBox1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        QCoreApplication::processEvents();
    }

    TempTree tree_;
};

// Within the rounding of antialiased text.
bool Near(const QColor& drawn, const QColor& colour) {
    return std::abs(drawn.red() - colour.red()) < 64 &&
           std::abs(drawn.green() - colour.green()) < 64 &&
           std::abs(drawn.blue() - colour.blue()) < 64;
}

// The window as its description has it (DescriptionTest checks the description itself):
// the place, which is on the screen, the size, each control where it belongs, the texts,
// and the colours as they are drawn.
TEST_F(Window, SettingsOfTheWindowAndItsControls) {
    const auto form = Make();
    EXPECT_EQ(form->windowTitle(), settings::kCaption);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(form->minimumSize(), settings::kClientSize);
    EXPECT_EQ(form->maximumSize(), settings::kClientSize);
    EXPECT_EQ(form->pos(), settings::kPosition);
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
    EXPECT_FALSE(form->isVisible());

    const struct {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
    } controls[] = {
        {form->JvDriveCombo1, form.get(), settings::kDriveComboGeometry},
        {form->JvDirectoryListBox1, form.get(), settings::kDirectoryListGeometry},
        {form->JvPanel1, form.get(), settings::kPanelGeometry},
        {form->JvCheckBox1, form->JvPanel1, settings::kCheckBox1Geometry},
        {form->JvCheckBox2, form->JvPanel1, settings::kCheckBox2Geometry},
        {form->JvSpeedButton1, form->JvPanel1, settings::kSpeedButtonGeometry},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(c.control->parentWidget(), c.parent) << c.control->metaObject()->className();
        EXPECT_EQ(c.control->geometry(), c.geometry) << c.control->metaObject()->className();
        EXPECT_EQ(c.control->font().pixelSize(), settings::kFontPixels)
            << c.control->metaObject()->className();
    }
    EXPECT_EQ(form->JvCheckBox1->text(), settings::kDoNotRenameCaption);
    EXPECT_EQ(form->JvCheckBox2->text(), settings::kDoNotEnterCaption);
    EXPECT_TRUE(form->JvCheckBox1->Checked());
    EXPECT_TRUE(form->JvCheckBox2->Checked());
    EXPECT_EQ(form->JvSpeedButton1->Caption(), QString::fromUtf8(kStartCaption));
    EXPECT_TRUE(form->JvSpeedButton1->isEnabled());
    EXPECT_EQ(form->JvSpeedButton1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->JvDriveCombo1->maxVisibleItems(), settings::kDriveRowsShown);
    EXPECT_FALSE(form->JvDriveCombo1->isEditable());
    EXPECT_EQ(form->JvDirectoryListBox1->selectionMode(), QAbstractItemView::SingleSelection);

    // As drawn: the panel's ground beside the options and the button, the list's below its
    // rows, and each option's caption in the window's text colour on the panel.
    Show(*form);
    const QImage image = form->grab().toImage();
    const QPoint panel = settings::kPanelGeometry.topLeft();
    for (const QPoint& ground :
         {panel + QPoint(2, 2), panel + QPoint(204, 65),
          QPoint(settings::kClientSize.width() - 1, settings::kClientSize.height() - 1)})
        EXPECT_EQ(image.pixelColor(ground), settings::kWindowColour)
            << ground.x() << "," << ground.y();
    const QRect list = settings::kDirectoryListGeometry;
    EXPECT_EQ(image.pixelColor(list.center().x(), list.bottom() - 8), settings::kListColour);
    for (const TJvCheckBox* box : {form->JvCheckBox1, form->JvCheckBox2}) {
        const QRect area(box->mapTo(form.get(), QPoint()), box->size());
        int inText = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                inText += Near(image.pixelColor(x, y), settings::kWindowText);
        EXPECT_GT(inText, 20) << box->text().toStdString();
    }
    const int rowHeight =
        form->JvDirectoryListBox1->visualItemRect(form->JvDirectoryListBox1->item(0)).height();
    EXPECT_EQ(rowHeight, settings::kDirectoryRowHeight);
}

// The PNGs built into the program, read without any image plugin, at every size from 16
// to 256 pixels: the blue violet ground and the yellow arrow where the SVG draws them.
TEST_F(Window, TheProgramsIconAndDesktopEntry) {
    EXPECT_EQ(QGuiApplication::desktopFileName(), "io.github.kalvix.kalvix_renamer");
    const QIcon icon = QGuiApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_EQ(sizes.front(), QSize(16, 16));
    EXPECT_EQ(sizes.back(), QSize(256, 256));
    for (const QSize size : sizes) {
        const QImage image = icon.pixmap(size).toImage();
        ASSERT_EQ(image.size(), size);
        const auto at = [&](int x, int y) {
            return image.pixelColor(x * size.width() / 64, y * size.height() / 64);
        };
        EXPECT_EQ(at(32, 5).name().toStdString(), "#4e40aa") << size.width();
        // Below 32 pixels the arrow is smoothed into its outline.
        if (size.width() >= 32) {
            EXPECT_EQ(at(42, 40).name().toStdString(), "#ffff00") << size.width();
        }
    }
    const auto form = Make();
    EXPECT_EQ(form->windowIcon().cacheKey(), icon.cacheKey());
}

TEST(Placement, AtTheStoredPlaceOrMovedBackInsideTheAvailableArea) {
    const QRect screen(0, 0, 1024, 768);
    const QRect belowAPanel(0, 40, 1024, 728);
    const struct {
        QRect available;
        QSize frame;
        QPoint wanted;
        QPoint placed;
    } cases[] = {
        {screen, {208, 320}, {222, 109}, {222, 109}},     // fits
        {screen, {416, 640}, {444, 218}, {444, 128}},     // twice the size: up to the bottom
        {screen, {624, 960}, {666, 327}, {400, 0}},       // higher than the screen: at the top
        {screen, {1100, 300}, {222, 109}, {0, 109}},      // wider than the screen: at the left
        {belowAPanel, {208, 320}, {222, 10}, {222, 40}},  // not under the panel
        {{1024, 0, 800, 600}, {208, 320}, {222, 109}, {1024, 109}},  // on a second screen
        {screen, {208, 320}, {900, 500}, {816, 448}},  // past the right and bottom edges
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceOnScreen(c.available, c.frame, c.wanted), c.placed)
            << c.frame.width() << "x" << c.frame.height() << " at " << c.wanted.x() << ","
            << c.wanted.y();
}

TEST_F(Window, StartsAtTheRootWithTheFocusOnTheListAndTabSkipsTheButton) {
    ASSERT_EQ(chdir(tree_.Root().c_str()), 0);
    const auto form = Make();
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), "/");
    EXPECT_EQ(form->JvDriveCombo1->Drive(), "/");
    EXPECT_EQ(form->JvDriveCombo1->currentText(), "/");
    EXPECT_EQ(fs::current_path(), "/");
    EXPECT_EQ(RowTexts(*form).front(), "/");
    Show(*form);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->JvDirectoryListBox1);
    const QWidget* order[] = {form->JvDriveCombo1, form->JvCheckBox1, form->JvCheckBox2,
                              form->JvDirectoryListBox1, form->JvDriveCombo1};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

// Whether the outline of the pixels that `focused` has in `frame` and `unfocused` has not
// is dotted: along its top and bottom rows and its left and right columns, every other
// pixel in `frame`, the top left corner one of them.
::testing::AssertionResult DottedFrame(const QImage& focused, const QImage& unfocused,
                                       const QColor& frame) {
    QRect outline;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixelColor(x, y) == frame && unfocused.pixelColor(x, y) != frame)
                outline |= QRect(x, y, 1, 1);
    if (outline.width() < 8 || outline.height() < 8)
        return ::testing::AssertionFailure()
               << "no frame, only " << outline.width() << "x" << outline.height() << " pixels";
    const auto dotted = [&](QPoint from, QPoint step, int length) {
        const int first = (from.x() - outline.left() + from.y() - outline.top()) % 2;
        for (int i = 0; i < length; ++i)
            if ((focused.pixelColor(from + step * i) == frame) != ((first + i) % 2 == 0))
                return false;
        return true;
    };
    const int w = outline.width(), h = outline.height();
    if (!dotted(outline.topLeft(), {1, 0}, w) || !dotted(outline.topLeft(), {0, 1}, h) ||
        !dotted(outline.bottomLeft(), {1, 0}, w - 1) || !dotted(outline.topRight(), {0, 1}, h - 1))
        return ::testing::AssertionFailure() << "the frame at " << outline.x() << "," << outline.y()
                                             << " " << w << "x" << h << " is not dotted";
    return ::testing::AssertionSuccess();
}

TEST_F(Window, TheFocusIsADottedFrameOnTheListTheSelectorAndTheCheckBoxes) {
    const auto form = Make();
    Show(*form);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const QColor highlighted =
        form->JvDirectoryListBox1->palette().color(QPalette::HighlightedText);
    const struct {
        QWidget* control;
        QColor frame;
    } cases[] = {
        {form->JvDirectoryListBox1, highlighted},
        {form->JvDriveCombo1, form->JvDriveCombo1->palette().color(QPalette::HighlightedText)},
        {form->JvCheckBox1, settings::kWindowText},
        {form->JvCheckBox2, settings::kWindowText},
    };
    for (const auto& c : cases) {
        c.control->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.control->hasFocus()) << c.control->metaObject()->className();
        const QImage focused = form->grab().toImage();
        // Elsewhere, and not on the other check box, which shares a row of pixels.
        (c.control == form->JvDirectoryListBox1 ? static_cast<QWidget*>(form->JvDriveCombo1)
                                                : form->JvDirectoryListBox1)
            ->setFocus();
        QCoreApplication::processEvents();
        const QImage unfocused = form->grab().toImage();
        const QRect area(c.control->mapTo(form.get(), QPoint()), c.control->size());
        EXPECT_TRUE(DottedFrame(focused.copy(area), unfocused.copy(area), c.frame))
            << c.control->metaObject()->className();
    }

    // The highlighted row of the open drive list.
    form->JvDriveCombo1->showPopup();
    QAbstractItemView* view = form->JvDriveCombo1->view();
    const QRect row = view->visualRect(view->model()->index(0, 0));
    const QImage open = view->viewport()->grab(row).toImage();
    view->selectionModel()->clearSelection();
    QCoreApplication::processEvents();
    const QImage cleared = view->viewport()->grab(row).toImage();
    EXPECT_TRUE(DottedFrame(open, cleared, view->palette().color(QPalette::HighlightedText)));
    form->JvDriveCombo1->hidePopup();
}

// Flat in the list's grey: the field and its button hold no colour of a gradient.
TEST_F(Window, TheDriveSelectorIsFlatGrey) {
    const auto form = Make();
    Show(*form);
    const QImage image = form->JvDriveCombo1->grab().toImage();
    const int separator = image.width() - image.height();
    // The rows above and below the icon, the name and the arrow, inside the frame.
    for (const int y : {1, 2, image.height() - 3, image.height() - 2})
        for (int x = 1; x < image.width() - 1; ++x)
            if (x != separator) {
                ASSERT_EQ(image.pixelColor(x, y), settings::kListColour) << x << "," << y;
            }
}

TEST_F(Window, RowsOfANestedDirectory) {
    tree_.Dir("a/Музыка/Рок/бета");
    tree_.Dir("a/Музыка/Рок/Альфа");
    tree_.Dir("a/Музыка/Рок/Beta");
    tree_.Dir("a/Музыка/Рок/alpha");
    tree_.Dir("a/Музыка/Рок/.скрытый");
    tree_.File("a/Музыка/Рок/файл");
    const auto form = Make();
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a/Музыка/Рок"));
    const QString volume = QString::fromStdString("Alpha (" + tree_.Path("a") + ")");
    EXPECT_EQ(RowTexts(*form),
              (QStringList{volume, "Музыка", "Рок", "alpha", "Beta", "Альфа", "бета"}));
    TJvDirectoryListBox* list = form->JvDirectoryListBox1;
    EXPECT_EQ(list->currentRow(), 2);
    for (int row = 0; row < list->count(); ++row)
        EXPECT_EQ(list->item(row)->data(TJvDirectoryListBox::kDepthRole).toInt(),
                  row <= 2 ? row : 3);
    EXPECT_EQ(form->JvDriveCombo1->currentText(), volume);
}

// With the root as the only volume the first row is short: no row sets the width for all.
TEST_F(Window, ALongNameWidensTheListBehindAHorizontalScrollBarAndIsNotCut) {
    const std::string longName = "Очень длинное имя каталога, которое шире списка";
    tree_.Dir("a/" + longName);
    tree_.Dir("b");
    WindowSetup setup;
    setup.volumes = std::vector<Volume>{{"/", ""}};
    TForm1 form(std::move(setup));
    Show(form);
    TJvDirectoryListBox* list = form.JvDirectoryListBox1;
    list->SetDirectory(tree_.Path("b"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());

    list->SetDirectory(tree_.Path("a"));
    QCoreApplication::processEvents();
    const QListWidgetItem* row = list->item(list->count() - 1);
    ASSERT_EQ(row->text().toStdString(), longName);
    const int needed = list->fontMetrics().horizontalAdvance(row->text());
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
    EXPECT_GT(list->visualItemRect(row).width(), needed);
    // Scrolled to its end, the row's last letters are in view.
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    EXPECT_GT(list->horizontalScrollBar()->value(), 0);
    EXPECT_LE(list->visualItemRect(row).left() + needed, list->viewport()->width());

    // Entering a directory shows its rows from their first letters.
    ClickRow(form, list->count() - 1);
    ASSERT_EQ(list->Directory(), tree_.Path("a/" + longName));
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
}

TEST_F(Window, AnyRowWiderThanTheListShowsTheHorizontalScrollBarWhereverItIs) {
    // Among many short names, one long name in the middle: it is not the first row, nor
    // the last, nor in view when the directory is entered.
    const std::string longName = "Очень длинное имя каталога, которое шире списка";
    for (int i = 0; i < 400; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "d%03d", i);
        tree_.Dir(std::string("a/") + name);
    }
    tree_.Dir("a/d200 " + longName);
    WindowSetup setup;
    setup.volumes = std::vector<Volume>{{"/", ""}};
    TForm1 form(std::move(setup));
    Show(form);
    TJvDirectoryListBox* list = form.JvDirectoryListBox1;
    list->SetDirectory(tree_.Path("a"));
    QCoreApplication::processEvents();
    const int row = RowOf(form, QString::fromStdString("d200 " + longName));
    ASSERT_GT(row, 100);
    ASSERT_LT(row, list->count() - 100);
    const int needed = list->fontMetrics().horizontalAdvance(list->item(row)->text());
    EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
    EXPECT_GT(list->visualItemRect(list->item(row)).width(), needed);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    EXPECT_LE(list->visualItemRect(list->item(row)).left() + needed, list->viewport()->width());
}

TEST_F(Window, EveryControlHasAnAccessibleNameAndRole) {
    const auto form = Make();
    Show(*form);
    const struct {
        QWidget* control;
        QString name;
        QAccessible::Role role;
    } controls[] = {
        {form.get(), settings::kCaption, QAccessible::Window},
        {form->JvDirectoryListBox1, settings::kDirectoryListName, QAccessible::List},
        {form->JvPanel1, settings::kPanelName, QAccessible::Pane},
        {form->JvCheckBox1, settings::kDoNotRenameCaption, QAccessible::CheckBox},
        {form->JvCheckBox2, settings::kDoNotEnterCaption, QAccessible::CheckBox},
        {form->JvSpeedButton1, QString::fromUtf8(kStartCaption), QAccessible::Button},
    };
    for (const auto& c : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(accessible, nullptr) << c.control->metaObject()->className();
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name)
            << c.control->metaObject()->className();
        EXPECT_EQ(accessible->role(), c.role) << c.control->metaObject()->className();
    }
    // On Linux a combo box's name is the volume it shows; it is labelled by its name.
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(form->JvDriveCombo1);
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->text(QAccessible::Name), "/");
    const auto labels = combo->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), settings::kDriveComboName);
    // The options' states and the list's rows reach the screen reader as well.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(form->JvCheckBox1)->state().checked);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->JvDirectoryListBox1);
    ASSERT_GT(list->childCount(), 0);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "/");
}

// Enter anywhere in the window presses Start: the run renames a's Ель.
TEST_F(Window, EnterAnywhereInTheWindowPressesStartOnce) {
    tree_.Dir("a");
    tree_.Dir("b");
    const auto form = Make();
    Show(*form);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a"));
    QCoreApplication::processEvents();
    const auto renamed = [&] {
        const bool done = fs::exists(tree_.Path("a/El")) && !fs::exists(tree_.Path("a/Ель"));
        fs::remove(tree_.Path("a/El"));
        tree_.File("a/Ель");
        return done;
    };
    tree_.File("a/Ель");
    const struct {
        QWidget* focus;
        Qt::Key key;
    } cases[] = {
        {form->JvDirectoryListBox1, Qt::Key_Return}, {form->JvDirectoryListBox1, Qt::Key_Enter},
        {form->JvDriveCombo1, Qt::Key_Return},       {form->JvCheckBox1, Qt::Key_Return},
        {form->JvCheckBox2, Qt::Key_Enter},
    };
    for (const auto& c : cases) {
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key,
                        c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(renamed()) << c.focus->metaObject()->className() << " " << c.key;
        EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a"));
        EXPECT_TRUE(form->JvCheckBox1->Checked());
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
    }

    // Held down, its repeats press nothing more until it is released.
    QTest::keyPress(form->JvDirectoryListBox1, Qt::Key_Return);
    EXPECT_TRUE(renamed());
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(form->JvDirectoryListBox1, &repeat);
        // A repeat that came without the flag, as from a server that sends no releases.
        QKeyEvent unflagged(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(form->JvDirectoryListBox1, &unflagged);
    }
    EXPECT_FALSE(renamed());
    QTest::keyRelease(form->JvDirectoryListBox1, Qt::Key_Return);
    QTest::keyClick(form->JvDirectoryListBox1, Qt::Key_Return);
    EXPECT_TRUE(renamed());

    // In the open drop-down list Enter chooses the highlighted volume and starts nothing.
    form->JvDriveCombo1->setFocus();
    form->JvDriveCombo1->showPopup();
    QAbstractItemView* view = form->JvDriveCombo1->view();
    ASSERT_TRUE(view->isVisible());
    view->setCurrentIndex(view->model()->index(2, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(form->JvDriveCombo1->Drive(), tree_.Path("b"));
    EXPECT_FALSE(renamed());
}

TEST_F(Window, ClickingRowsMovesUpAndInAndTheSelectedRowChangesNothing) {
    tree_.Dir("a/Music/Rock/Punk");
    const auto form = Make();
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a/Music"));
    ClickRow(*form, RowOf(*form, "Rock"));
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a/Music/Rock"));
    ClickRow(*form, RowOf(*form, "Punk"));
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a/Music/Rock/Punk"));
    ClickRow(*form, RowOf(*form, "Music"));
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a/Music"));
    EXPECT_EQ(RowTexts(*form).size(), 3);

    // Clicking the selected row builds nothing anew: the items stay the same objects.
    const QListWidgetItem* before = form->JvDirectoryListBox1->item(0);
    ClickRow(*form, RowOf(*form, "Music"));
    EXPECT_EQ(form->JvDirectoryListBox1->item(0), before);
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a/Music"));

    // The arrow keys open each row they reach.
    form->JvDirectoryListBox1->setFocus();
    QTest::keyClick(form->JvDirectoryListBox1, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a/Music/Rock"));
    QTest::keyClick(form->JvDirectoryListBox1, Qt::Key_Home);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a"));
}

TEST_F(Window, AVanishedDirectoryFallsBackToTheCurrentDirectory) {
    tree_.Dir("a/Music/Рок");
    const auto form = Make();
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a/Music"));
    form->JvCheckBox1->SetChecked(false);  // rename the subdirectory, do not enter it
    QTest::mouseClick(form->JvSpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(fs::exists(tree_.Path("a/Music/Rok")));
    EXPECT_EQ(RowTexts(*form).last(), "Рок");  // the list is not built anew after a run
    ClickRow(*form, RowOf(*form, "Рок"));
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a/Music"));
    EXPECT_EQ(RowTexts(*form).last(), "Rok");
}

TEST_F(Window, ADirectoryThatCannotBeEnteredShowsTheErrorBoxAndKeepsDirectory) {
    tree_.Dir("a/Music/Closed");
    tree_.Dir("a/Music/Open");
    FakeRefusingFileSystem refusing;
    refusing.Refuse(tree_.Path("a/Music/Closed"), 5);
    const auto form = Make(&refusing);
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a/Music"));
    BoxWatcher watcher;
    const int closed = RowOf(*form, "Closed");
    ClickRow(*form, closed);
    ASSERT_EQ(watcher.seen.size(), 1u);
    const SeenBox& box = watcher.seen.front();
    EXPECT_EQ(box.title.toStdString(), Application::Title());
    EXPECT_EQ(box.text, "File access denied.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    const QString line = "---------------------------\n";
    EXPECT_EQ(box.copied,
              line + box.title + "\n" + line + "File access denied.\n" + line + "OK\n" + line);
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a/Music"));
    EXPECT_EQ(form->JvDirectoryListBox1->currentRow(), closed);  // the highlight stays
    EXPECT_EQ(RowTexts(*form).size(), 4);
}

TEST_F(Window, AVolumeChangeMovesTheList) {
    tree_.Dir("a/Music");
    tree_.Dir("b/Films");
    const auto form = Make();
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a/Music"));
    form->JvDriveCombo1->setFocus();
    QTest::keyClick(form->JvDriveCombo1, Qt::Key_Down);  // from Alpha to Beta
    EXPECT_EQ(form->JvDriveCombo1->Drive(), tree_.Path("b"));
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("b"));
    EXPECT_EQ(RowTexts(*form).last(), "Films");
    // And the other way: a directory on another volume moves the selector.
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a"));
    EXPECT_EQ(form->JvDriveCombo1->currentIndex(), 1);
}

TEST_F(Window, TheStartButtonDuringAndAfterARun) {
    tree_.File("a/Ель");
    tree_.File("a/Сосна");
    tree_.Dir("a/Лес");
    const auto form = Make();
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a"));
    Listing listing;
    ASSERT_FALSE(PosixFileSystem().Open(tree_.Path("a")).directory->List(listing));
    PaintRecorder recorder(form->JvSpeedButton1);
    QTest::mouseClick(form->JvSpeedButton1, Qt::LeftButton);

    // One repaint at each entry, painted before the walk goes on; then "Start" again.
    std::vector<PaintRecorder::Frame> expected;
    for (std::size_t i = 0; i < listing.Size(); ++i)
        expected.push_back(
            {QString::fromStdString(tree_.Path("a") + "/" + std::string(listing[i].name)), false});
    std::vector<PaintRecorder::Frame> whileRunning;
    std::copy_if(recorder.frames.begin(), recorder.frames.end(), std::back_inserter(whileRunning),
                 [](const PaintRecorder::Frame& frame) { return !frame.enabled; });
    EXPECT_EQ(whileRunning, expected);
    EXPECT_EQ(form->JvSpeedButton1->Caption(), "Start");
    EXPECT_TRUE(form->JvSpeedButton1->isEnabled());
    // Both options on: the files renamed, the subdirectory neither renamed nor entered.
    EXPECT_TRUE(fs::exists(tree_.Path("a/El")));
    EXPECT_TRUE(fs::exists(tree_.Path("a/Sosna")));
    EXPECT_TRUE(fs::exists(tree_.Path("a/Лес")));
}

// While a run lasts: the paints of the Start button, those of the widgets it watches
// (of the panel, those outside the button, which it paints behind the button), and what
// the screen showed at the window's repaint after `shotAfter` of them, before it began:
// the whole frame of the one before.
class RunPaintWatcher : public QObject {
  public:
    RunPaintWatcher(TForm1& form, std::vector<QWidget*> still, int shotAfter)
        : form_(form), shotAfter_(shotAfter) {
        for (QWidget* widget : still)
            widget->installEventFilter(this);
        form.JvSpeedButton1->installEventFilter(this);
        form.installEventFilter(this);
    }

    int stillPaints = 0;
    int buttonPaints = 0;
    QImage shot;

    static QImage Screen(TForm1& form) {
        return form.screen()
            ->grabWindow(form.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        TJvSpeedButton* button = form_.JvSpeedButton1;
        if (button->isEnabled())
            return false;
        if (watched == &form_) {
            if (event->type() == QEvent::UpdateRequest && ++repaints_ == shotAfter_ + 1)
                shot = Screen(form_);
            return false;
        }
        // The picture of the controls taken as the run starts paints them once, off the
        // screen, before the first entry.
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == button) {
            ++buttonPaints;
        } else if (buttonPaints > 0 &&
                   !(watched == form_.JvPanel1 &&
                     button->geometry().contains(
                         static_cast<QPaintEvent*>(event)->region().boundingRect()))) {
            ++stillPaints;
        }
        return false;
    }

  private:
    TForm1& form_;
    int shotAfter_;
    int repaints_ = 0;
};

TEST_F(Window, ARunRepaintsOnlyTheStartButtonAndTheWindowLooksTheSame) {
    for (const char* name : {"a/Ель", "a/Сосна", "a/Берёза", "a/Дуб"})
        tree_.File(name);
    tree_.Dir("a/Лес");
    const auto form = Make();
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a"));
    Listing listing;
    ASSERT_FALSE(PosixFileSystem().Open(tree_.Path("a")).directory->List(listing));
    QCoreApplication::processEvents();
    const QImage before = RunPaintWatcher::Screen(*form);
    ASSERT_EQ(before.size(), form->size());

    TJvDirectoryListBox* list = form->JvDirectoryListBox1;
    RunPaintWatcher watcher(*form,
                            {form->JvDriveCombo1, list, list->viewport(), list->verticalScrollBar(),
                             form->JvPanel1, form->JvCheckBox1, form->JvCheckBox2},
                            2);
    QTest::mouseClick(form->JvSpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(fs::exists(tree_.Path("a/Dub")));
    // Each entry repainted the button; nothing above it was drawn anew, and yet the
    // screen shows it as it was.
    EXPECT_EQ(static_cast<std::size_t>(watcher.buttonPaints), listing.Size());
    EXPECT_EQ(watcher.stillPaints, 0);
    ASSERT_EQ(watcher.shot.size(), before.size());
    const int buttonTop = form->JvSpeedButton1->mapTo(form.get(), QPoint()).y();
    EXPECT_EQ(watcher.shot.copy(0, 0, before.width(), buttonTop),
              before.copy(0, 0, before.width(), buttonTop));
    const QRect button(form->JvSpeedButton1->mapTo(form.get(), QPoint()),
                       form->JvSpeedButton1->size());
    // The button showed the second entry's path, disabled.
    TJvSpeedButton* start = form->JvSpeedButton1;
    const QString second =
        QString::fromStdString(tree_.Path("a") + "/" + std::string(listing[1].name));
    const QString caption = start->Caption();
    start->setEnabled(false);
    start->SetCaption(second);
    QImage expected(start->size(), QImage::Format_RGB32);
    expected.fill(settings::kWindowColour);
    start->render(&expected, {}, {}, QWidget::DrawChildren);
    start->setEnabled(true);
    start->SetCaption(caption);
    EXPECT_EQ(watcher.shot.copy(button), expected);
    EXPECT_NE(watcher.shot.copy(button), before.copy(button));

    // After the run the controls draw themselves again: the list shows another directory.
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a/Лес"));
    QCoreApplication::processEvents();
    const QRect rows(list->viewport()->mapTo(form.get(), QPoint()), list->viewport()->size());
    EXPECT_NE(RunPaintWatcher::Screen(*form).copy(rows), before.copy(rows));
}

// The rectangle of the pixels that differ from the button's background.
QRect InkOf(const QImage& image, QColor background) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

TEST_F(Window, TheStartButtonDrawsItsCaptionAsOneCentredLineCutAtItsEdges) {
    const QString longPath = QString::fromStdString(
        "/media/архив/Музыка/Русский рок/Кино/Группа крови/Спокойная ночь/Звезда по имени "
        "Солнце.flac");
    const struct {
        const char* name;
        QString caption;
        QString asOneLine;
    } cases[] = {
        {"short", "Start", "Start"},
        {"a path wider than the button", longPath, longPath},
        {"line breaks", "/tmp/a\nb/c\u2028d", "/tmp/a b/c d"},
        {"right to left", "/tmp/\u05E9\u05DC\u05D5\u05DD/\u05E2\u05D5\u05DC\u05DD.txt",
         "/tmp/\u05E9\u05DC\u05D5\u05DD/\u05E2\u05D5\u05DC\u05DD.txt"},
        {"combining marks", "/tmp/\u0438\u0306\u043E\u0434/e\u0301te\u0301.txt",
         "/tmp/\u0438\u0306\u043E\u0434/e\u0301te\u0301.txt"},
    };
    const auto form = Make();
    Show(*form);
    TJvSpeedButton* button = form->JvSpeedButton1;
    const QColor panel = settings::kWindowColour;
    for (const auto& c : cases) {
        button->SetCaption(c.caption);
        EXPECT_EQ(button->Caption(), c.caption) << c.name;
        QImage drawn(button->size(), QImage::Format_RGB32);
        drawn.fill(panel);
        button->render(&drawn, {}, {}, QWidget::DrawChildren);
        // What Qt draws for the whole line, centred and clipped in the button.
        QImage expected(button->size(), QImage::Format_RGB32);
        expected.fill(panel);
        {
            QPainter painter(&expected);
            painter.setFont(settings::WindowFont(true));
            painter.setPen(settings::kWindowText);
            painter.drawText(button->rect(), Qt::AlignCenter | Qt::TextSingleLine, c.asOneLine);
        }
        const QRect ink = InkOf(drawn, panel);
        const QRect expectedInk = InkOf(expected, panel);
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        for (const int edge : {ink.left() - expectedInk.left(), ink.right() - expectedInk.right(),
                               ink.top() - expectedInk.top(), ink.bottom() - expectedInk.bottom()})
            EXPECT_LE(std::abs(edge), 1)
                << c.name << ": " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                << ink.height() << " against " << expectedInk.x() << "," << expectedInk.y() << " "
                << expectedInk.width() << "x" << expectedInk.height();
    }
}

TEST_F(Window, AFailedRunShowsTheBoxWithTheFailingPathThenTheButtonIsMended) {
    tree_.File("a/Лес/Ель");
    FakeRefusingFileSystem refusing;
    refusing.Refuse(tree_.Path("a/Лес"), 5);
    const auto form = Make(&refusing);
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a"));
    form->JvCheckBox2->SetChecked(false);
    BoxWatcher watcher(form.get());
    QTest::mouseClick(form->JvSpeedButton1, Qt::LeftButton);
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].text, "File access denied.");
    EXPECT_EQ(watcher.seen[0].startCaption.toStdString(), tree_.Path("a/Лес"));
    EXPECT_FALSE(watcher.seen[0].startEnabled);
    EXPECT_EQ(form->JvSpeedButton1->Caption(), "Start");
    EXPECT_TRUE(form->JvSpeedButton1->isEnabled());
    EXPECT_TRUE(fs::exists(tree_.Path("a/Лес/Ель")));
}

// The program makes a command line's run before the window exists; after a failed one the
// window opens as the run left it, its box shown over the Start button as the run left
// it, and walks nothing: every name below would be renamed by a run with these options,
// and keeps its letters.
TEST_F(Window, AFailedCommandLineRunIsShownAsItLeftTheWindowWithoutAWalkOfItsOwn) {
    tree_.File("a/Ель");
    tree_.Dir("a/Лес");
    tree_.File("Сосна");
    const std::set<std::string> entries = tree_.Entries();
    const struct {
        const char* name;
        std::string directory;  // selected by the run, or none
        bool started;
        std::exception_ptr error;
        QString text;
        std::string directoryShown;
        QString startCaptionInBox;
    } cases[] = {
        {"the directory named is missing", "", false,
         std::make_exception_ptr(EInOutError(2, tree_.Path("missing"))), "File not found.", "/",
         "Start"},
        {"the directory named cannot be entered", "", false,
         std::make_exception_ptr(EInOutError(5, tree_.Path("a/Лес"))), "File access denied.", "/",
         "Start"},
        {"a subdirectory cannot be entered", tree_.Path("a"), true,
         std::make_exception_ptr(EInOutError(5, tree_.Path("a/Лес"))), "File access denied.",
         tree_.Path("a"), QString::fromStdString(tree_.Path("a/Лес"))},
        {"the walk ran out of memory", tree_.Path("a"), true,
         std::make_exception_ptr(std::runtime_error("Out of memory")), "Out of memory.",
         tree_.Path("a"), "Start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxWatcher watcher;
        const auto form = Make(nullptr, FailedRun{{true, false}, c.directory, c.started, c.error});
        EXPECT_FALSE(form->isVisible());
        ASSERT_EQ(watcher.seen.size(), 1u);
        EXPECT_EQ(watcher.seen[0].text, c.text);
        EXPECT_EQ(watcher.seen[0].startCaption, c.startCaptionInBox);
        EXPECT_EQ(watcher.seen[0].startEnabled, !c.started);
        EXPECT_TRUE(form->JvCheckBox1->Checked());
        EXPECT_FALSE(form->JvCheckBox2->Checked());
        EXPECT_EQ(form->JvDirectoryListBox1->Directory(), c.directoryShown);
        EXPECT_EQ(form->JvDriveCombo1->Drive(), c.directory.empty() ? "/" : tree_.Path("a"));
        EXPECT_TRUE(form->JvSpeedButton1->isEnabled());
        EXPECT_EQ(form->JvSpeedButton1->Caption(), "Start");
        EXPECT_EQ(tree_.Entries(), entries);
    }
}

TEST_F(Window, ClosingTheWindowEndsTheProgram) {
    const auto form = Make();
    Show(*form);
    EXPECT_TRUE(form->testAttribute(Qt::WA_QuitOnClose));
    QTimer::singleShot(0, form.get(), [&form] { form->close(); });
    // Only a guard against a hang: a window that does not end the loop fails here.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// Run by window_as_nobody through setpriv: root enters every directory whatever its mode.
TEST_F(Window, AsNobodyADirectoryWithoutPermissionsCannotBeEnteredOrWalked) {
    if (geteuid() == 0)
        GTEST_SKIP() << "needs an unprivileged user; the test window_as_nobody runs it so";
    tree_.Dir("a/Music/Closed");
    tree_.File("a/Music/Ель");
    fs::permissions(tree_.Path("a/Music/Closed"), fs::perms::none);
    const auto form = Make();
    Show(*form);
    form->JvDirectoryListBox1->SetDirectory(tree_.Path("a/Music"));
    BoxWatcher watcher(form.get());
    ClickRow(*form, RowOf(*form, "Closed"));
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].text, "File access denied.");
    EXPECT_EQ(form->JvDirectoryListBox1->Directory(), tree_.Path("a/Music"));

    // A run that meets it: the box while the button shows it, then Start again.
    form->JvCheckBox2->SetChecked(false);
    QTest::mouseClick(form->JvSpeedButton1, Qt::LeftButton);
    ASSERT_EQ(watcher.seen.size(), 2u);
    EXPECT_EQ(watcher.seen[1].text, "File access denied.");
    EXPECT_EQ(watcher.seen[1].startCaption.toStdString(), tree_.Path("a/Music/Closed"));
    EXPECT_EQ(form->JvSpeedButton1->Caption(), "Start");
    EXPECT_TRUE(form->JvSpeedButton1->isEnabled());
    fs::permissions(tree_.Path("a/Music/Closed"), fs::perms::owner_all);
}

TEST_F(Window, TheOpenDriveListShowsAtMostEightRows) {
    std::vector<Volume> volumes{{"/", ""}};
    for (int i = 0; i < 12; ++i) {
        // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + string.
        const std::string name = std::string("v").append(std::to_string(i));
        tree_.Dir(name);
        volumes.push_back({tree_.Path(name), ""});
    }
    WindowSetup setup;
    setup.volumes = volumes;
    TForm1 form(std::move(setup));
    Show(form);
    form.JvDriveCombo1->showPopup();
    QAbstractItemView* view = form.JvDriveCombo1->view();
    const int rowHeight = view->visualRect(view->model()->index(0, 0)).height();
    EXPECT_EQ(rowHeight, 16);
    EXPECT_LE(view->viewport()->height(), 8 * rowHeight);
    EXPECT_GE(view->viewport()->height(), 7 * rowHeight);
    form.JvDriveCombo1->hidePopup();
}

// A key event to send: F1 released anywhere in the window opens the about box.
struct Key {
    QEvent::Type type;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
    bool autoRepeat = false;
};

struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    std::size_t boxes;
};

TEST_F(Window, F1ReleasedOpensOneAboutBox) {
    constexpr QEvent::Type kPress = QEvent::KeyPress;
    constexpr QEvent::Type kRelease = QEvent::KeyRelease;
    const KeyCase cases[] = {
        {"F1", {{kPress, Qt::Key_F1}, {kRelease, Qt::Key_F1}}, 1},
        {"Shift+F1", {{kRelease, Qt::Key_F1, Qt::ShiftModifier}}, 1},
        {"Ctrl+F1", {{kRelease, Qt::Key_F1, Qt::ControlModifier}}, 1},
        {"Alt+F1", {{kRelease, Qt::Key_F1, Qt::AltModifier}}, 1},
        {"press alone", {{kPress, Qt::Key_F1}}, 0},
        {"other keys",
         {{kRelease, Qt::Key_F2}, {kRelease, Qt::Key_A}, {kRelease, Qt::Key_Escape}},
         0},
        {"held",
         {{kPress, Qt::Key_F1},
          {kRelease, Qt::Key_F1, {}, true},
          {kPress, Qt::Key_F1, {}, true},
          {kRelease, Qt::Key_F1, {}, true},
          {kPress, Qt::Key_F1, {}, true},
          {kRelease, Qt::Key_F1}},
         1},
    };
    const auto form = Make();
    Show(*form);
    for (const KeyCase& c : cases) {
        for (QWidget* target : {static_cast<QWidget*>(form->JvDirectoryListBox1),
                                static_cast<QWidget*>(form->JvCheckBox2)}) {
            BoxWatcher watcher;
            for (const Key& key : c.keys) {
                QKeyEvent event(key.type, key.key, key.modifiers, QString(), key.autoRepeat);
                QApplication::sendEvent(target, &event);
            }
            ASSERT_EQ(watcher.seen.size(), c.boxes) << c.name;
            for (const SeenBox& box : watcher.seen) {
                EXPECT_EQ(box.title, "Information") << c.name;
                EXPECT_EQ(box.icon, QMessageBox::Information) << c.name;
                EXPECT_TRUE(box.text.startsWith("Kalvix Renamer, что это?\n")) << c.name;
                EXPECT_EQ(box.buttons, QStringList{"OK"}) << c.name;
            }
        }
    }
}

TEST_F(Window, EscAndEnterCloseTheAboutBox) {
    const auto form = Make();
    Show(*form);
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        BoxWatcher watcher(nullptr, key);
        QTest::keyRelease(form->JvDirectoryListBox1, Qt::Key_F1);
        ASSERT_EQ(watcher.seen.size(), 1u);
        EXPECT_TRUE(watcher.seen[0].closedByKey) << key;
    }
}

}  // namespace
}  // namespace kalvix
