/*
 * Wraps a system check box that keeps its own state: Checked and SetChecked ask and tell the
 * control, with no copy held here. Create comes first, and the box has no size until Layout places
 * it.
 */
#include "TJvCheckBox.h"

void TJvCheckBox::Create(HWND panel) {
    // Box on the left; a caption too long for its line wraps, and the first line shows.
    handle_ = CreateWindowExW(
        0, L"BUTTON", caption_,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE | BS_TOP, 0, 0, 0, 0,
        panel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), GetModuleHandleW(nullptr),
        nullptr);
    SetChecked(true);
}

void TJvCheckBox::Layout(const kalvix::Scale& scale, HFONT font) {
    MoveWindow(handle_, scale(geometry_.left), scale(geometry_.top), scale(geometry_.width),
               scale(geometry_.height), TRUE);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

bool TJvCheckBox::Checked() const {
    return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TJvCheckBox::SetChecked(bool checked) {
    // BM_SETCHECK sends the parent no BN_CLICKED, so setting the state from code does not look
    // like a click.
    SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
