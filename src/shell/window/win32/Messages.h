// What the window's parts post to one another, and the brushes they share.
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

}  // namespace kalvix::windows
