// What the window's parts post to one another, the brushes they share and how their classes
// are registered.
#pragma once

#include <windows.h>

namespace kalvix::windows {

// Posted to the window by its controls, so that the work is done once the control has
// finished with the message that asked for it.
inline constexpr UINT kChooseDrive = WM_APP + 1;  // wParam: the row
inline constexpr UINT kOpenRow = WM_APP + 2;      // wParam: the rows' generation, lParam: the row

// The brushes of the window's two colours, made once.
HBRUSH WindowBrush();
HBRUSH ListBrush();

// Registers the window class `name` of this program, with the arrow cursor.
ATOM RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr);

}  // namespace kalvix::windows
