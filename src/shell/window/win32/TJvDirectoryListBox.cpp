/*
 * Shows the rows of a directory selection in an owner-drawn list box and turns highlight moves
 * into requests to open a row. A change of rows in selection_ calls ShowRows, which looks up each
 * row's icon and name and refills the control; DrawItem then paints from that cache and from the
 * rows' depths. Opening goes the long way round: OpenHighlightedLater posts the row with the
 * current generation to the parent, and Open acts on it only if the rows are still the same build.
 * Create must come before Layout, and Layout supplies the font and scaled sizes that measuring and
 * drawing use.
 */
#include "TJvDirectoryListBox.h"

#include <algorithm>

#include "Messages.h"
#include "TJvDriveCombo.h"
#include "Wide.h"
#include "WindowSettings.h"

namespace settings = kalvix::settings;

namespace {

// Paths in the collating order of the user's locale, letter case ignored.
bool LocaleBefore(const std::string& a, const std::string& b) {
    const std::wstring wideA = kalvix::WideFromUtf8(a);
    const std::wstring wideB = kalvix::WideFromUtf8(b);
    // A failed comparison returns 0, which is not CSTR_LESS_THAN and so counts as "not before".
    // Paths that differ only in case are before each other in neither direction, as a strict
    // ordering needs.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wideA.c_str(),
                          static_cast<int>(wideA.size()), wideB.c_str(),
                          static_cast<int>(wideB.size())) == CSTR_LESS_THAN;
}

}  // namespace

TJvDirectoryListBox::TJvDirectoryListBox(kalvix::FileSystem& fileSystem,
                                         const kalvix::Volumes& volumes)
    : selection_(fileSystem, volumes, LocaleBefore) {}

void TJvDirectoryListBox::Create(HWND parent) {
    // A plain one-pixel frame; each scroll bar only when it is needed.
    handle_ =
        CreateWindowExW(0, WC_LISTBOXW, L"",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                            LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                        0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(settings::kDirectoryListId)),
                        GetModuleHandleW(nullptr), nullptr);
    // Set once the control exists, since ShowRows sends it messages. The callback holds this
    // object's address, so the object must stay where it is while selection_ can call it.
    selection_.OnRowsChanged([this] { ShowRows(); });
}

void TJvDirectoryListBox::Link(TJvDriveCombo& driveCombo) {
    selection_.Link(driveCombo.Selector());
}

void TJvDirectoryListBox::Layout(const kalvix::Scale& scale, HFONT font) {
    const settings::Box& box = settings::kDirectoryListGeometry;
    MoveWindow(handle_, scale(box.left), scale(box.top), scale(box.width), scale(box.height), TRUE);
    font_ = font;
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // In a list of fixed-height rows, index 0 sets the height of all of them.
    SendMessageW(handle_, LB_SETITEMHEIGHT, 0, scale(settings::kDirectoryRowHeight));
    iconSize_ = scale(settings::kSmallIcon);
    indent_ = scale(settings::kDirectoryIndent);
    gap_ = scale(settings::kIconGap);
    // The rows' widths depend on the font and sizes just set, so the scroll range is measured
    // again.
    SetHorizontalExtent();
}

// Rebuilds the cache and the control together, so that control row i, shown_[i] and
// selection_.Rows()[i] stay the same row. LB_SETCURSEL sends no selection notice, so restoring the
// highlight does not itself ask for a row to be opened.
void TJvDirectoryListBox::ShowRows() {
    // Makes stale any opening still waiting in the message queue, whose row number counted in the
    // old rows.
    ++generation_;
    shown_.clear();
    for (const kalvix::DirectoryRow& row : selection_.Rows())
        shown_.push_back(
            kalvix::ShellItemOf(row.path, row.kind == kalvix::RowKind::OpenFolder, row.text));
    // Painting is off while the list is emptied and refilled, which would otherwise flicker; the
    // invalidation at the end paints the result once.
    SendMessageW(handle_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(handle_, LB_RESETCONTENT, 0, 0);
    // Without LBS_HASSTRINGS the control stores the number itself, not a text; drawing goes by the
    // row's index.
    for (std::size_t i = 0; i < shown_.size(); ++i)
        SendMessageW(handle_, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
    SetHorizontalExtent();
    // Highlights the selected directory's row and scrolls it into view.
    SendMessageW(handle_, LB_SETCURSEL, selection_.SelectedRow(), 0);
    SendMessageW(handle_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(handle_, nullptr, TRUE);
}

void TJvDirectoryListBox::SetHorizontalExtent() {
    // Rows can arrive before Layout has given a font; Layout then does the measuring.
    if (handle_ == nullptr || font_ == nullptr)
        return;
    const HDC dc = GetDC(handle_);
    const HGDIOBJ previous = SelectObject(dc, font_);
    LONG widest = 0;
    const auto& rows = selection_.Rows();
    for (std::size_t i = 0; i < shown_.size() && i < rows.size(); ++i) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, shown_[i].name.c_str(), static_cast<int>(shown_[i].name.size()),
                              &extent);
        // The same steps as DrawItem takes: at depth 2 with indent 8, gap 4, icon 16 and a name 50
        // wide, 16 + 4 + 16 + 4 + 50 + 4 = 94.
        const LONG width =
            static_cast<LONG>(rows[i].depth) * indent_ + gap_ + iconSize_ + gap_ + extent.cx + gap_;
        widest = std::max(widest, width);
    }
    SelectObject(dc, previous);
    ReleaseDC(handle_, dc);
    // The horizontal scroll bar shows when a row is wider than the list.
    SendMessageW(handle_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

void TJvDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& item) const {
    // The system passes -1 to draw the focus of an empty list; such an item gets the plain
    // background.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= shown_.size() ||
        item.itemID >= selection_.Rows().size()) {
        FillRect(item.hDC, &item.rcItem, kalvix::windows::ListBrush());
        return;
    }
    const bool highlighted = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, kalvix::windows::ListBrush());
    const kalvix::ShellItem& row = shown_[item.itemID];
    const RECT& r = item.rcItem;
    const int left =
        r.left + static_cast<int>(selection_.Rows()[item.itemID].depth) * indent_ + gap_;
    kalvix::DrawSmallIcon(item.hDC, row.icon, left, r.top + (r.bottom - r.top - iconSize_) / 2,
                          iconSize_);
    // Only the name is highlighted, as far as it reaches.
    SIZE extent{};
    GetTextExtentPoint32W(item.hDC, row.name.c_str(), static_cast<int>(row.name.size()), &extent);
    // The four extra pixels leave two on each side of the name, as the text starts two pixels in.
    RECT text{left + iconSize_ + gap_, r.top, left + iconSize_ + gap_ + extent.cx + 4, r.bottom};
    if (highlighted)
        FillRect(item.hDC, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : settings::kListText);
    RECT inner = text;
    inner.left += 2;
    DrawTextW(item.hDC, row.name.c_str(), static_cast<int>(row.name.size()), &inner,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (highlighted && (item.itemState & ODS_FOCUS) != 0)
        DrawFocusRect(item.hDC, &text);
}

void TJvDirectoryListBox::OpenHighlightedLater() const {
    const LRESULT row = SendMessageW(handle_, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives -1 when no row is highlighted, and nothing is posted.
    if (row >= 0)
        PostMessageW(GetParent(handle_), kalvix::windows::kOpenRow, generation_, row);
}

void TJvDirectoryListBox::Open(WPARAM generation, LPARAM row) {
    // A row posted at generation 5 is dropped if ShowRows has since made it 6.
    if (generation == generation_ && row >= 0)
        selection_.OpenRow(static_cast<std::size_t>(row));
}
