/*
 * Draws a push button by hand and turns mouse messages into calls of the click handler. WindowProc
 * ties the window to its object and passes messages to Handle, which keeps the hot and pressed
 * flags and invalidates the window when they change; the next WM_PAINT draws from those flags, the
 * caption and the enabled state. PaintFace serves both that paint and a parent that draws the face
 * on its own device context. Create comes before the other calls that use the handle, and Layout
 * supplies the font.
 */
#include "TJvSpeedButton.h"

#include "Messages.h"
#include "WindowSettings.h"

namespace settings = kalvix::settings;

namespace {

constexpr wchar_t kClassName[] = L"TJvSpeedButton";

}  // namespace

void TJvSpeedButton::Create(HWND panel) {
    static const ATOM registered = kalvix::windows::RegisterWindowClass(kClassName, WindowProc);
    (void)registered;
    // No WS_TABSTOP: Tab never reaches it.
    handle_ =
        CreateWindowExW(0, kClassName, caption_.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, panel,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(settings::kSpeedButtonId)),
                        GetModuleHandleW(nullptr), this);
}

void TJvSpeedButton::Layout(const kalvix::Scale& scale, HFONT boldFont) {
    const settings::Box& box = settings::kSpeedButtonGeometry;
    // The font stays the caller's. The form deletes its old font after this call, so the new one
    // must be stored here first.
    font_ = boldFont;
    MoveWindow(handle_, scale(box.left), scale(box.top), scale(box.width), scale(box.height), TRUE);
}

void TJvSpeedButton::SetCaption(std::wstring caption) {
    caption_ = std::move(caption);
    // The window text too, so that tools that read controls see the progress.
    SetWindowTextW(handle_, caption_.c_str());
    if (!drawnByParent_)
        InvalidateRect(handle_, nullptr, FALSE);
}

void TJvSpeedButton::Click() {
    // Enter in the form comes this way even when the button is disabled, hence the check; a
    // disabled window gets no mouse input.
    if (Enabled() && onClick_)
        onClick_();
}

bool TJvSpeedButton::Enabled() const {
    return IsWindowEnabled(handle_) != FALSE;
}

void TJvSpeedButton::SetEnabled(bool enabled) {
    EnableWindow(handle_, enabled ? TRUE : FALSE);
}

LRESULT CALLBACK TJvSpeedButton::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<TJvSpeedButton*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set here because messages arrive before CreateWindowExW returns, and Handle already uses
        // handle_ for them.
        self->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TJvSpeedButton*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT TJvSpeedButton::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the whole face is painted in WM_PAINT
        case WM_MOUSEMOVE:
            // Leave tracking ends with each WM_MOUSELEAVE, so it is asked for again at each entry,
            // not at each move.
            if (!hot_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, handle_, 0};
                TrackMouseEvent(&track);
                SetHot(true);
            }
            return 0;
        case WM_MOUSELEAVE:
            SetHot(false);
            return 0;
        case WM_LBUTTONDOWN:
        // The second press of a fast pair may come as a double click; taken as a press, it clicks
        // too.
        case WM_LBUTTONDBLCLK:
            // Held down without taking the focus.
            SetCapture(handle_);
            pressed_ = true;
            InvalidateRect(handle_, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP: {
            if (!pressed_)
                return 0;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
            // finds nothing to do.
            pressed_ = false;
            ReleaseCapture();
            InvalidateRect(handle_, nullptr, FALSE);
            RECT client;
            GetClientRect(handle_, &client);
            // Captured coordinates can be negative: a low word of 65531 is read as -5, left of the
            // button, and makes no click.
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // Called last, with the press already ended, as the handler may run long and disable
            // the button.
            if (PtInRect(&client, at) && onClick_)
                onClick_();
            return 0;
        }
        // Capture lost to another window drops the press, and the later button release is ignored.
        case WM_CAPTURECHANGED:
            if (pressed_) {
                pressed_ = false;
                InvalidateRect(handle_, nullptr, FALSE);
            }
            return 0;
        case WM_ENABLE:
            // No mouse messages come while disabled, so stale flags would otherwise show a frame
            // once it is enabled again.
            if (wParam == FALSE) {
                hot_ = false;
                pressed_ = false;
            }
            InvalidateRect(handle_, nullptr, FALSE);
            return 0;
        default:
            return DefWindowProcW(handle_, message, wParam, lParam);
    }
}

void TJvSpeedButton::SetHot(bool hot) {
    if (hot_ == hot)
        return;
    hot_ = hot;
    InvalidateRect(handle_, nullptr, FALSE);
}

void TJvSpeedButton::Paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(handle_, &paint);
    PaintFace(dc);
    EndPaint(handle_, &paint);
}

void TJvSpeedButton::PaintFace(HDC dc) const {
    RECT face;
    GetClientRect(handle_, &face);
    // See-through: the panel's colour shows on the face.
    FillRect(dc, &face, kalvix::windows::WindowBrush());
    const bool enabled = Enabled();
    if (enabled && pressed_ && hot_)
        DrawEdge(dc, &face, BDR_SUNKENOUTER, BF_RECT);
    else if (enabled && hot_)
        DrawEdge(dc, &face, BDR_RAISEDINNER, BF_RECT);

    const HGDIOBJ previous = SelectObject(dc, font_);
    // Without a text background, the second copy of a disabled caption leaves the first one
    // visible around it.
    SetBkMode(dc, TRANSPARENT);
    constexpr UINT kFlags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    const int length = static_cast<int>(caption_.size());
    if (enabled) {
        SetTextColor(dc, settings::kWindowText);
        DrawTextW(dc, caption_.c_str(), length, &face, kFlags);
    } else {
        // Disabled: grey, embossed.
        RECT light = face;
        // The light copy lies one pixel right and down and is drawn first, so that the grey one
        // covers it.
        OffsetRect(&light, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, caption_.c_str(), length, &light, kFlags);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, caption_.c_str(), length, &face, kFlags);
    }
    // The caller's context must not keep font_ selected, since the form deletes that font later.
    SelectObject(dc, previous);
}
