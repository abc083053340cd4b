// What a screen reader hears of the window's controls: their names and roles through
// MSAA, which the owner-drawn and the window's own controls cannot tell by themselves.
#pragma once

#include <windows.h>

namespace kalvix::windows {

// From now on `control` answers MSAA (WM_GETOBJECT) with `name`, or its window text when
// `name` is null, and `role` (ROLE_SYSTEM_...); the rest is the system's standard answer.
// A check button's state also says whether it is checked.
void MakeAccessible(HWND control, const wchar_t* name, LONG role);

}  // namespace kalvix::windows
