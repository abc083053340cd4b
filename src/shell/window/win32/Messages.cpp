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

ATOM RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass);
}

}  // namespace kalvix::windows
