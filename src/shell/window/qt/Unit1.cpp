#include "Unit1.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <utility>

#include "AboutBox.h"
#include "Application.h"
#include "Placement.h"
#include "PosixFileSystem.h"
#include "ProcessDirectory.h"
#include "Snapshot.h"
#include "TJvCheckBox.h"
#include "TJvDirectoryListBox.h"
#include "TJvDriveCombo.h"
#include "TJvPanel.h"
#include "TJvSpeedButton.h"
#include "WindowSettings.h"

namespace settings = kalvix::settings;

namespace {

// Nothing above the Start button's row changes while a run lasts: the options and the
// directory are read, never set, and the window takes no input.
QRect StillArea() {
    return {0, 0, settings::kClientSize.width(),
            settings::kPanelGeometry.top() + settings::kSpeedButtonGeometry.top()};
}

// Plain widgets are "clients" to a screen reader: the form is a window, and the panel a
// pane that groups the options and the Start button.
QAccessibleInterface* FormAccessible(const QString& className, QObject* object) {
    if (!object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("TForm1"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("TJvPanel"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    return nullptr;
}

std::unique_ptr<kalvix::FileSystem> OwnFileSystem(const kalvix::WindowSetup& setup) {
    if (setup.fileSystem != nullptr)
        return nullptr;
    return std::make_unique<kalvix::PosixFileSystem>();
}

}  // namespace

TForm1::TForm1(kalvix::WindowSetup setup)
    // A title bar with the close button only, where the window manager honours the hints.
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ownFileSystem_(OwnFileSystem(setup)),
      fileSystem_(setup.fileSystem ? *setup.fileSystem : *ownFileSystem_),
      volumes_(setup.volumes ? std::move(*setup.volumes) : fileSystem_.Volumes()),
      JvDirectoryListBox1(new TJvDirectoryListBox(fileSystem_, volumes_, this)),
      JvDriveCombo1(new TJvDriveCombo(volumes_, this)),
      JvPanel1(new TJvPanel(this)),
      JvSpeedButton1(new TJvSpeedButton(QString::fromUtf8(kalvix::kStartCaption), JvPanel1)),
      JvCheckBox1(new TJvCheckBox(settings::kDoNotRenameCaption, JvPanel1)),
      JvCheckBox2(new TJvCheckBox(settings::kDoNotEnterCaption, JvPanel1)),
      stillControls_(new kalvix::Snapshot(this, StillArea())),
      failedRun_(std::move(setup.failedRun)) {
    setWindowTitle(settings::kCaption);
    // Qt lets no tool window end the program; closing this one must.
    setAttribute(Qt::WA_QuitOnClose, true);
    setFixedSize(settings::kClientSize);
    Place();
    setFont(settings::WindowFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, settings::kWindowColour);
    colours.setColor(QPalette::WindowText, settings::kWindowText);
    setPalette(colours);
    setAutoFillBackground(true);

    JvDriveCombo1->setGeometry(settings::kDriveComboGeometry);
    JvDirectoryListBox1->setGeometry(settings::kDirectoryListGeometry);
    JvPanel1->setGeometry(settings::kPanelGeometry);
    JvCheckBox1->setGeometry(settings::kCheckBox1Geometry);
    JvCheckBox2->setGeometry(settings::kCheckBox2Geometry);
    JvSpeedButton1->setGeometry(settings::kSpeedButtonGeometry);
    // For screen readers: the check boxes and the button go by their captions.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(FormAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(settings::kCaption);
    JvDriveCombo1->setAccessibleName(settings::kDriveComboName);
    // On Linux a combo box's name is its text; a screen reader names it by its label.
    auto* driveLabel = new QLabel(settings::kDriveComboName, this);
    driveLabel->setBuddy(JvDriveCombo1);
    driveLabel->hide();
    JvDirectoryListBox1->setAccessibleName(settings::kDirectoryListName);
    JvPanel1->setAccessibleName(settings::kPanelName);
    JvCheckBox1->setAccessibleName(settings::kDoNotRenameCaption);
    JvCheckBox2->setAccessibleName(settings::kDoNotEnterCaption);
    JvSpeedButton1->setAccessibleName(QString::fromUtf8(kalvix::kStartCaption));
    setTabOrder(JvDirectoryListBox1, JvDriveCombo1);
    setTabOrder(JvDriveCombo1, JvCheckBox1);
    setTabOrder(JvCheckBox1, JvCheckBox2);
    JvDirectoryListBox1->setFocus();

    connect(JvSpeedButton1, &QAbstractButton::clicked, this,
            [this] { Handle([this] { JvSpeedButton1Click(); }); });
    // The window sees every key release of its controls before they do.
    qApp->installEventFilter(this);

    Handle([this] { JvDirectoryListBox1->Start(settings::kStoredDirectory); });
    Handle([this] { JvDirectoryListBox1->Link(*JvDriveCombo1); });
    Handle([this] { FormCreate(); });
}

void TForm1::Place() {
    const QRect frame = frameGeometry();
    // The frame's top left corner goes to the stored place; move() places it there.
    const QPoint corner =
        kalvix::PlaceOnScreen(screen()->availableGeometry(), frame.size(), settings::kPosition);
    if (corner != frame.topLeft() || !placed_)
        move(corner);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Place();
    placed_ = true;
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A window manager frames the window after it is shown; once the frame is known the
    // whole of it, title bar included, is put on the screen. The manager may still set the
    // frame where it chose after the move asked for here (seen under openbox on a loaded
    // machine), so its moves of the next seconds are mended too. Later moves are the user's.
    constexpr qint64 kSettlingMilliseconds = 3000;
    if (!placed_ || frameGeometry() == geometry())
        return;
    if (!framed_.isValid())
        framed_.start();
    else if (framed_.elapsed() > kSettlingMilliseconds)
        return;
    Place();
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
}

template <class Handler>
void TForm1::Handle(Handler&& handler) {
    kalvix::HandleEvent(handler);
    if (runFailed_) {
        runFailed_ = false;
        EnableStartButton();
        ShowOnStartButton(kalvix::kStartCaption);
    }
}

void TForm1::FormCreate() {
    if (!failedRun_)
        return;
    const kalvix::FailedRun run = *std::exchange(failedRun_, std::nullopt);
    SetOptions(run.options);
    if (!run.directory.empty()) {
        // The box must show the run's error: a directory gone since leaves the list where
        // it is.
        try {
            SelectDriveOf(run.directory);
            SelectDirectory(run.directory);
        } catch (...) {
        }
    }
    if (run.started) {
        DisableStartButton();
        ShowOnStartButton(run.StartCaption());
        runFailed_ = true;  // the button is mended once the error has been shown
    }
    std::rethrow_exception(run.error);
}

void TForm1::JvSpeedButton1Click() {
    try {
        kalvix::ProcessDirectory(JvDirectoryListBox1->Directory(), *this, fileSystem_);
    } catch (...) {
        runFailed_ = true;  // the button is mended once the error has been shown
        throw;
    }
}

void TForm1::FormKeyUp(int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_F1)
        ShowAbout();
}

void TForm1::ShowAbout() {
    kalvix::ShowAboutBox(this);
}

namespace {

bool IsEnter(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

}  // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A release that went to another program's window is not waited for.
    if (event->type() == QEvent::ApplicationDeactivate)
        enterHeld_ = false;
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !watched->isWidgetType())
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    // An Enter held down presses Start once: its repeats reach no window, the error box
    // of the run it started included.
    if (IsEnter(*keyEvent) && enterHeld_) {
        if (event->type() == QEvent::KeyRelease && !keyEvent->isAutoRepeat())
            enterHeld_ = false;
        return true;
    }
    // The open drop-down list is a window of its own: Enter there chooses its row.
    if (static_cast<QWidget*>(watched)->window() != this)
        return false;
    if (event->type() == QEvent::KeyPress) {
        if (!IsEnter(*keyEvent) || keyEvent->isAutoRepeat())
            return false;
        enterHeld_ = true;
        // A disabled button takes no click, as during a run.
        JvSpeedButton1->click();
        return true;
    }
    if (keyEvent->isAutoRepeat())
        return false;
    Handle([&] { FormKeyUp(keyEvent->key(), keyEvent->modifiers()); });
    // A release that is not taken here goes up the parents, past this filter again.
    return keyEvent->key() == Qt::Key_F1;
}

bool TForm1::DoNotRenameSubdirectories() {
    return JvCheckBox1->Checked();
}

bool TForm1::DoNotEnterSubdirectories() {
    return JvCheckBox2->Checked();
}

void TForm1::DisableStartButton() {
    JvSpeedButton1->setEnabled(false);
    stillControls_->Take();
}

void TForm1::ShowOnStartButton(std::string_view text) {
    JvSpeedButton1->SetCaption(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TForm1::RepaintNow() {
    repaint();
}

void TForm1::EnableStartButton() {
    stillControls_->Drop();
    JvSpeedButton1->setEnabled(true);
}

void TForm1::SetOptions(const kalvix::WalkOptions& options) {
    JvCheckBox1->SetChecked(options.doNotRenameSubdirectories);
    JvCheckBox2->SetChecked(options.doNotEnterSubdirectories);
}

void TForm1::SelectDriveOf(const std::string& directory) {
    JvDriveCombo1->SetDrive(volumes_.RootOf(directory));
}

void TForm1::SelectDirectory(const std::string& directory) {
    JvDirectoryListBox1->SetDirectory(directory);
}
