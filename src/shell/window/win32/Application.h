// The application object's part on Windows: the title, the default error handler that
// every event handler hands an escaping exception to, and the screen's scale.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace kalvix {

class Application {
  public:
    // The executable's file name, cut at its first full stop, the rest in lower case.
    static const std::string& Title();
    static void SetTitle(std::string title);

    // The window the error boxes belong to once it is shown; none before.
    static void SetMainWindow(HWND window);

    // The default error handler: a modal box with the stop icon, one OK button, the title
    // as caption and the error's message with its full stop.
    static void HandleException(std::exception_ptr error);
};

// The text the default error handler shows for `error`.
std::string ExceptionText(std::exception_ptr error);

// Runs an event handler, handing whatever escapes it to the default error handler: no
// exception may cross a window procedure.
template <class Handler>
void HandleEvent(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        Application::HandleException(std::current_exception());
    }
}

// Asks to be told the monitor's own pixels per inch rather than be stretched as a bitmap.
// Before any window exists.
void DeclareDpiAwareness();

// The pixels per inch of the monitor that holds `point`.
int MonitorDpi(POINT point);

// Pixels at 96 pixels per inch, as many at `dpi`.
class Scale {
  public:
    explicit Scale(int dpi) : dpi_(dpi) {}
    int Dpi() const { return dpi_; }
    int operator()(int pixels) const;

  private:
    int dpi_;
};

}  // namespace kalvix
