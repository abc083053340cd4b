// A flat button that never takes the focus: no frame and a see-through face until the
// mouse is over it, a raised frame then and a sunken one while it is held down; its
// caption centred on one line and cut at its edges.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "Application.h"

class TJvSpeedButton {
  public:
    explicit TJvSpeedButton(std::wstring caption) : caption_(std::move(caption)) {}

    void Create(HWND panel);
    HWND Handle() const { return handle_; }
    void Layout(const kalvix::Scale& scale, HFONT boldFont);

    const std::wstring& Caption() const { return caption_; }
    void SetCaption(std::wstring caption);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // OnClick: a click with the mouse, or Click().
    void OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
    // Presses the button as a click does, when it is enabled.
    void Click();

    // Draws the face as it stands on `dc`, the button's top-left corner at its origin.
    void PaintFace(HDC dc) const;
    // While the parent window paints the face itself (PaintFace), a new caption asks the
    // button for no paint of its own.
    void SetDrawnByParent(bool drawnByParent) { drawnByParent_ = drawnByParent; }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void SetHot(bool hot);

    std::wstring caption_;
    std::function<void()> onClick_;
    HWND handle_ = nullptr;
    HFONT font_ = nullptr;
    bool hot_ = false;      // the mouse is over it
    bool pressed_ = false;  // held down, the mouse captured
    bool drawnByParent_ = false;
};
