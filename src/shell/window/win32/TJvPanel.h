// A plain panel without bevel or caption, in the window's colour; its check boxes show
// their captions in yellow on it.
#pragma once

#include <windows.h>

#include "Application.h"

class TJvPanel {
  public:
    void Create(HWND parent);
    HWND Handle() const { return handle_; }
    void Layout(const kalvix::Scale& scale);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND handle_ = nullptr;
};
