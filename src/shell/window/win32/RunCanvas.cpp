#include "RunCanvas.h"

namespace kalvix {

RunCanvas::RunCanvas(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    size_ = {client.right, client.bottom};
    // Without DCX_CLIPCHILDREN: the controls' pixels are part of the copy. Read back from the
    // window's own surface, as what WM_PRINT gives of the controls' frames and scroll bars
    // is not what they show.
    const HDC screen = GetDCEx(window, nullptr, DCX_CACHE);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, size_.cx, size_.cy);
    previous_ = SelectObject(dc_, bitmap_);
    BitBlt(dc_, 0, 0, size_.cx, size_.cy, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
}

RunCanvas::~RunCanvas() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

void RunCanvas::CopyTo(HDC target) const {
    BitBlt(target, 0, 0, size_.cx, size_.cy, dc_, 0, 0, SRCCOPY);
}

}  // namespace kalvix
