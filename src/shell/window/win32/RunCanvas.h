// The window's client area as it stood when a run began, in a bitmap: during a run nothing
// in the window changes but the Start button, so the window paints its whole client area at
// each entry in one paint from this copy, the button's face drawn into it anew. Under Wine
// every window painted costs a round of server requests and a copy to the X server; the
// controls painting themselves at each entry cost their own, many times over.
#pragma once

#include <windows.h>

namespace kalvix {

class RunCanvas {
  public:
    // Copies what `window`'s client area shows, its controls included; every paint due must
    // be done.
    explicit RunCanvas(HWND window);
    ~RunCanvas();
    RunCanvas(const RunCanvas&) = delete;
    RunCanvas& operator=(const RunCanvas&) = delete;

    // Draws on the copy, the origin moved to `origin`, its clipping to `size` from there.
    template <class Draw>
    void DrawAt(POINT origin, SIZE size, Draw&& draw) {
        const int saved = SaveDC(dc_);
        SetViewportOrgEx(dc_, origin.x, origin.y, nullptr);
        IntersectClipRect(dc_, 0, 0, size.cx, size.cy);
        draw(dc_);
        RestoreDC(dc_, saved);
    }
    // Puts the whole copy on `target` at its origin.
    void CopyTo(HDC target) const;

  private:
    SIZE size_{};
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace kalvix
