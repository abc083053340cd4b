// Whether a display server answers, found before the window's module is loaded: a server
// that accepts and never answers (a wedged X server, a dead forwarded display) would
// otherwise hold the toolkit's connection forever.
#pragma once

#include <chrono>

namespace kalvix {

// How long a display server has to answer; past it, there is no display.
inline constexpr std::chrono::milliseconds kDisplayPatience{2000};

// The connection that answered stays open until the window has its own: an X server whose
// last client leaves resets, and drops a client that connects meanwhile.
class DisplayProbe {
  public:
    // Asks each display server the environment names (WAYLAND_DISPLAY, DISPLAY) and that
    // the toolkit would use (QT_QPA_PLATFORM), all within `patience`. When only some
    // answer, QT_QPA_PLATFORM is set to theirs, so that the window tries no other.
    explicit DisplayProbe(std::chrono::milliseconds patience = kDisplayPatience);
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    // True when a server answered, or the toolkit's platform needs none (offscreen).
    bool Answered() const { return answered_; }

  private:
    bool answered_ = false;
    int held_ = -1;
};

}  // namespace kalvix
