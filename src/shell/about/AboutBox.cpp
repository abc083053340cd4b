#include "AboutBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMoveEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>
#include <algorithm>

#include "AboutText.h"
#include "CopyingMessageBox.h"

namespace kalvix {
namespace {

constexpr auto kCaption = "Information";

// The box is centred on the screen rather than over the window that opened it, as the
// desktop's standard dialog is, and never reaches past the screen: a text too tall for it
// scrolls.
class AboutMessageBox : public CopyingMessageBox {
  public:
    explicit AboutMessageBox(QScreen* screen) : screen_(screen) {}

  protected:
    // QDialog's showEvent centres the box over its transient parent; by the time it
    // returns the box has its final size, so it is fitted and moved here.
    void showEvent(QShowEvent* event) override {
        CopyingMessageBox::showEvent(event);
        FitAndCentre();
    }

    // A window manager frames the box after it is shown; with the frame known, the whole
    // of it is fitted to the screen once more. The manager may still set the frame where it
    // chose after the move asked for here, so its moves of the next seconds are mended too.
    void moveEvent(QMoveEvent* event) override {
        constexpr qint64 kSettlingMilliseconds = 3000;
        CopyingMessageBox::moveEvent(event);
        if (!isVisible() || frameGeometry() == geometry())
            return;
        if (!framed_.isValid())
            framed_.start();
        else if (framed_.elapsed() > kSettlingMilliseconds)
            return;
        FitAndCentre();
    }

  private:
    void FitAndCentre() {
        const QRect available = screen_->availableGeometry();
        QRect frame = frameGeometry();
        // Before the window manager has framed it, room for a title bar is kept.
        const int frameHeight = frame == geometry()
                                    ? style()->pixelMetric(QStyle::PM_TitleBarHeight)
                                    : frame.height() - height();
        const int excess = height() + frameHeight - available.height();
        if (excess > 0)
            ScrollText(excess);
        // Unframed, the box itself is centred, below room for the title bar it may get.
        const bool framed = frameGeometry() != geometry();
        frame = frameGeometry();
        frame.setHeight(height() + (framed ? frameHeight : 0));
        frame.moveCenter(available.center());
        const QPoint corner(frame.left(),
                            std::max(frame.top(), available.top() + (framed ? 0 : frameHeight)));
        if (corner != pos())
            move(corner);
    }

    // Shows the text `excess` pixels less high, in a scroll area, and the box with it.
    void ScrollText(int excess) {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (grid == nullptr || label == nullptr)
            return;
        grid->activate();
        const QSize text = label->size();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        if (scroll_ == nullptr) {
            scroll_ = new QScrollArea(this);
            scroll_->setFrameShape(QFrame::NoFrame);
            scroll_->setWidgetResizable(true);
            scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            delete grid->replaceWidget(label, scroll_);
            scroll_->setWidget(label);
            scroll_->setFixedSize(text.width() + bar, text.height());
            scroll_->setFocusPolicy(Qt::NoFocus);
            setFixedSize(width() + bar, height());
        }
        const int shown = std::max(scroll_->height() - excess, label->fontMetrics().height());
        setFixedSize(width(), height() - (scroll_->height() - shown));
        scroll_->setFixedHeight(shown);
    }

    QScreen* screen_;
    QScrollArea* scroll_ = nullptr;
    QElapsedTimer framed_;  // since the window manager's frame was first known
};

bool aboutBoxOpen = false;

}  // namespace

void ShowAboutBox(QWidget* parent) {
    if (aboutBoxOpen)
        return;
    aboutBoxOpen = true;
    struct Reopenable {
        ~Reopenable() { aboutBoxOpen = false; }
    } reopenable;

    QWidget* window = parent ? parent->window() : nullptr;
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();

    // No parent widget: a child dialog would take on the style sheet of the window that
    // opened it, and the box keeps the desktop's colours. The window is still its
    // transient parent, so the window manager keeps the box above it.
    AboutMessageBox box(screen);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QString::fromLatin1(kCaption));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(kAboutText.data(), static_cast<qsizetype>(kAboutText.size()))
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // The desktop's standard dialog puts its button in the middle below the text.
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>())
        buttonBox->setCenterButtons(true);
    if (window && window->windowHandle()) {
        box.winId();
        box.windowHandle()->setTransientParent(window->windowHandle());
    }
    box.exec();
}

}  // namespace kalvix
