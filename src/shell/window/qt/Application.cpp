#include "Application.h"

#include <QMessageBox>
#include <cstdlib>

#include "CopyingMessageBox.h"
#include "Display.h"
#include "ErrorReport.h"
#include "Icons.h"
#include "ProgramVersion.h"

namespace kalvix {
namespace {

std::string& TitleStorage() {
    static std::string title = "kalvix";
    return title;
}

}  // namespace

ProgramArguments::ProgramArguments(const char* programPath)
    : path(programPath), argv{path.data(), nullptr} {
    // A run repaints the window at each entry. Through X shared memory each repaint waits
    // for the server to have read the one before; sent over the connection, as befits a
    // window this small, none waits. A value the user set stands.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

Application::Application(const char* programPath)
    : ProgramArguments(programPath), QApplication(argc, argv) {
    // Qt is connected to its display now; the probe that found it may go.
    ReleaseDisplayProbe();
    UseDetectableAutoRepeat();
    TitleStorage() = ApplicationTitle(path);
    // The window's and the taskbar's icon, and the desktop entry that names the program.
    setWindowIcon(ProgramIcon());
    setDesktopFileName(QStringLiteral(KALVIX_APP_ID));
}

const std::string& Application::Title() {
    return TitleStorage();
}

std::string ExceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ErrorBoxText(e);
    } catch (...) {
        return WithFullStop("Unknown exception");
    }
}

void Application::HandleException(std::exception_ptr error) {
    CopyingMessageBox box(QMessageBox::Critical, QString::fromStdString(Title()),
                          QString::fromStdString(ExceptionText(error)), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return true;
    }
}

}  // namespace kalvix
