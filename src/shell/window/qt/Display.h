// Whether the window can be shown. Qt ends the process when its platform cannot reach
// the display, so this is decided before a QApplication exists.
#pragma once

namespace kalvix {

// False when neither DISPLAY nor WAYLAND_DISPLAY is set, or when no platform Qt would
// use can reach its display. When QT_QPA_PLATFORM is not set it is set here to the
// platform that was found to work.
//
// The X connection that shows the display to work stays open until ReleaseDisplayProbe():
// an X server whose last client leaves resets, and drops a client that connects meanwhile,
// which would be Qt's own connection following close behind.
bool PrepareDisplay();

// Closes the X connection PrepareDisplay() kept, once Qt holds its own; nothing when
// there is none.
void ReleaseDisplayProbe();

// On X, a key held down repeats its press alone, with no release between the presses:
// Qt tells a repeat's release from a real one only when the next press has already
// arrived, which a loaded server need not have sent. Nothing on other platforms.
void UseDetectableAutoRepeat();

}  // namespace kalvix
