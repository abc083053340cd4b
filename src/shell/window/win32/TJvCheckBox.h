// A check box whose Checked state is an option of the walk; toggling it does nothing else.
#pragma once

#include <windows.h>

#include "Application.h"
#include "WindowSettings.h"

class TJvCheckBox {
  public:
    TJvCheckBox(const wchar_t* caption, int id, const kalvix::settings::Box& geometry)
        : caption_(caption), id_(id), geometry_(geometry) {}

    // Checked, as every start shows it.
    void Create(HWND panel);
    HWND Handle() const { return handle_; }
    void Layout(const kalvix::Scale& scale, HFONT font);

    bool Checked() const;
    void SetChecked(bool checked);

  private:
    const wchar_t* caption_;
    int id_;
    kalvix::settings::Box geometry_;
    HWND handle_ = nullptr;
};
