/*
 * Makes the child window that carries the option check boxes and the button, and answers its
 * controls' colour requests with the window's text colour, background and brush. Create comes
 * first, since Layout and the controls need its handle; until Layout the panel has no size.
 */
#include "TJvPanel.h"

#include "Messages.h"
#include "WindowSettings.h"

namespace settings = kalvix::settings;

namespace {

constexpr wchar_t kClassName[] = L"TJvPanel";

}  // namespace

void TJvPanel::Create(HWND parent) {
    // A static local: the class is registered at the first Create only, however many panels
    // follow.
    static const ATOM registered = kalvix::windows::RegisterWindowClass(
        kClassName, WindowProc, kalvix::windows::WindowBrush());
    (void)registered;
    // A parent of controls: Tab goes on into its check boxes.
    handle_ = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"",
                              WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(settings::kPanelId)),
                              GetModuleHandleW(nullptr), nullptr);
}

void TJvPanel::Layout(const kalvix::Scale& scale) {
    const settings::Box& box = settings::kPanelGeometry;
    MoveWindow(handle_, scale(box.left), scale(box.top), scale(box.width), scale(box.height), TRUE);
}

LRESULT CALLBACK TJvPanel::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, settings::kWindowText);
            SetBkColor(dc, settings::kWindowColour);
            // The control fills its background with the brush returned here; the system does not
            // free it.
            return reinterpret_cast<LRESULT>(kalvix::windows::WindowBrush());
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}
