// What a screen reader hears of the window's controls: their names and roles through
// MSAA, which the owner-drawn and the window's own controls cannot tell by themselves.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

namespace kalvix::windows {

// The rows of an owner-drawn list or drop-down list, whose texts the system cannot read.
struct AccessibleRows {
    std::function<std::size_t()> count;
    std::function<std::wstring(std::size_t row)> name;
};

// From now on `control` answers MSAA (WM_GETOBJECT) with `name`, or its window text when
// `name` is null, and `role` (ROLE_SYSTEM_...); the rest is the system's standard answer.
// A check button's state also says whether it is checked. With `rows`, its children are
// those rows, and a drop-down list's value is the name of the row it shows.
void MakeAccessible(HWND control, const wchar_t* name, LONG role, AccessibleRows rows = {});

}  // namespace kalvix::windows
