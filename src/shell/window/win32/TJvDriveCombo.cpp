/*
 * Runs an owner-drawn drop-down list of drives whose shown row follows a volume selector. The
 * constructor looks up each volume's icon and name once, and Create adds one control row for each.
 * A user's choice travels from SelectionChanged through a message posted to the parent to Choose
 * and the selector; the selector's change callback comes back through ShowSelectedRow to set the
 * control's row. Create must precede Layout, which also sets the sizes DrawItem uses.
 */
#include "TJvDriveCombo.h"

#include "Messages.h"
#include "WindowSettings.h"

namespace settings = kalvix::settings;

// rows_ keeps the order of the volumes' list, because a row's number is all that Choose passes to
// the selector.
TJvDriveCombo::TJvDriveCombo(const kalvix::Volumes& volumes) : selector_(volumes) {
    for (const kalvix::Volume& volume : volumes.List())
        rows_.push_back(kalvix::ShellItemOf(volume.rootPath, false, volume.rootPath));
}

void TJvDriveCombo::Create(HWND parent) {
    // Owner-drawn rows of the icon and name; the field cannot be typed into.
    handle_ = CreateWindowExW(
        0, WC_COMBOBOXW, L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 0,
        0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(settings::kDriveComboId)),
        GetModuleHandleW(nullptr), nullptr);
    // The control holds no strings, only these numbers; DrawItem finds the row by its index.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        SendMessageW(handle_, CB_ADDSTRING, 0, static_cast<LPARAM>(i));
    // Registered after the window exists, as the callback sends it a message; it also ties this
    // object to its address.
    selector_.OnShownChanged([this] { ShowSelectedRow(); });
}

void TJvDriveCombo::Layout(const kalvix::Scale& scale, HFONT font) {
    const settings::Box& box = settings::kDriveComboGeometry;
    const int row = scale(settings::kDriveRowHeight);
    // The combo box's height is its field and its open list together.
    MoveWindow(handle_, scale(box.left), scale(box.top), scale(box.width),
               scale(box.height) + row * settings::kDriveRowsShown + 2, TRUE);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The field within its frame of three pixels a side is the control's stored height.
    SendMessageW(handle_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scale(box.height) - 6);
    // Index 0 stands for all rows of the open list, while -1 above meant the closed field.
    SendMessageW(handle_, CB_SETITEMHEIGHT, 0, row);
    iconSize_ = scale(settings::kSmallIcon);
    offset_ = scale(settings::kDriveIconOffset);
}

void TJvDriveCombo::DrawItem(const DRAWITEMSTRUCT& item) const {
    const bool highlighted = (item.itemState & ODS_SELECTED) != 0;
    const HBRUSH background =
        highlighted ? GetSysColorBrush(COLOR_HIGHLIGHT) : kalvix::windows::ListBrush();
    FillRect(item.hDC, &item.rcItem, background);
    // The index is -1 when the field shows no drive; the background is already filled by then.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= rows_.size())
        return;
    const kalvix::ShellItem& row = rows_[item.itemID];
    const RECT& r = item.rcItem;
    const int height = r.bottom - r.top;
    kalvix::DrawSmallIcon(item.hDC, row.icon, r.left + offset_, r.top + (height - iconSize_) / 2,
                          iconSize_);
    RECT text = r;
    // With offset 4 and icon 16 the text starts 24 pixels from the row's left edge.
    text.left = r.left + offset_ + iconSize_ + offset_;
    SIZE extent{};
    GetTextExtentPoint32W(item.hDC, row.name.c_str(), static_cast<int>(row.name.size()), &extent);
    // The focus frame hugs the name, but a name too long for the row is cut at the row's edge.
    text.right = std::min<LONG>(r.right, text.left + extent.cx + 2);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : settings::kListText);
    RECT inner = text;
    inner.left += 1;
    DrawTextW(item.hDC, row.name.c_str(), static_cast<int>(row.name.size()), &inner,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (highlighted && (item.itemState & ODS_FOCUS) != 0)
        DrawFocusRect(item.hDC, &text);
}

void TJvDriveCombo::SelectionChanged() const {
    const LRESULT row = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected.
    if (row >= 0)
        PostMessageW(GetParent(handle_), kalvix::windows::kChooseDrive, static_cast<WPARAM>(row),
                     0);
}

void TJvDriveCombo::Choose(std::size_t row) {
    selector_.ChooseRow(row);
}

// CB_SETCURSEL sends no CBN_SELCHANGE, so following the selector does not post another choice.
// With no drive shown, -1 clears the field.
void TJvDriveCombo::ShowSelectedRow() {
    const std::optional<std::size_t> shown = selector_.Shown();
    SendMessageW(handle_, CB_SETCURSEL,
                 shown ? static_cast<WPARAM>(*shown) : static_cast<WPARAM>(-1), 0);
}
