#include "Unit1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <utility>

#include "AboutBox.h"
#include "Application.h"
#include "InOutError.h"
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
      commandLine_(std::move(setup.commandLine)),
      startDirectory_(std::move(setup.startDirectory)),
      commandLineFailure_(std::move(setup.commandLineFailure)) {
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
    move(kalvix::PlaceOnScreen(screen()->availableGeometry(), frame.size(), settings::kPosition));
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window manager's frame is known once the window is shown.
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
    kalvix::PerformCommandLine(commandLine_, startDirectory_, fileSystem_, *this);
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

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyRelease || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this)
        return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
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

kalvix::WalkOptions TForm1::Options() {
    return {JvCheckBox1->Checked(), JvCheckBox2->Checked()};
}

void TForm1::SetOptions(const kalvix::WalkOptions& options) {
    JvCheckBox1->SetChecked(options.doNotRenameSubdirectories);
    JvCheckBox2->SetChecked(options.doNotEnterSubdirectories);
}

void TForm1::SelectDriveOf(const std::string& directory) {
    JvDriveCombo1->SetDrive(volumes_.RootOf(directory));
}

// The list enters the directory by its path, as it always does; the open one is not needed.
void TForm1::SelectDirectory(const std::string& directory, std::unique_ptr<kalvix::Directory>) {
    JvDirectoryListBox1->SetDirectory(directory);
}

void TForm1::ClickStart() {
    if (!commandLineFailure_)
        return;
    // The button as the failed run left it: disabled, on the directory that failed.
    DisableStartButton();
    try {
        std::rethrow_exception(commandLineFailure_);
    } catch (const kalvix::EInOutError& error) {
        ShowOnStartButton(error.Path());
    } catch (...) {
    }
    runFailed_ = true;
    std::rethrow_exception(std::exchange(commandLineFailure_, nullptr));
}
