#include "Messages.h"

#include "WindowSettings.h"

namespace kalvix::windows {

// Made once and kept for the program's life, as the system's own colour brushes are.
HBRUSH WindowBrush() {
    static const HBRUSH brush = CreateSolidBrush(settings::kWindowColour);
    return brush;
}

HBRUSH ListBrush() {
    static const HBRUSH brush = CreateSolidBrush(settings::kListColour);
    return brush;
}

}  // namespace kalvix::windows
