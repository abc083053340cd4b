// The application object's part: the title and the default error handler, which every
// event handler hands an escaping exception to.
#pragma once

#include <QApplication>
#include <exception>
#include <string>

namespace kalvix {

// Holds the one argument Qt is given and sets what Qt reads from the environment; a base,
// so that it exists before QApplication.
struct ProgramArguments {
    explicit ProgramArguments(const char* programPath);

    std::string path;
    int argc = 1;
    char* argv[2];
};

class Application : private ProgramArguments, public QApplication {
  public:
    // Qt reads its own options from the arguments it is given, so it gets the program's
    // path alone; the command line belongs to the program.
    explicit Application(const char* programPath);

    // The executable's file name, cut at its first full stop, the rest in lower case.
    static const std::string& Title();

    // The default error handler: a modal box with the stop icon, one OK button, the title
    // as caption and the error's message with its full stop; Ctrl+C copies it.
    static void HandleException(std::exception_ptr error);

    // Exceptions must never cross the event loop; this is the last place to stop one.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The text the default error handler shows for `error`.
std::string ExceptionText(std::exception_ptr error);

// Runs an event handler, handing whatever escapes it to the default error handler.
template <class Handler>
void HandleEvent(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        Application::HandleException(std::current_exception());
    }
}

}  // namespace kalvix
