#include "Unit1.h"

#include <oleacc.h>

#include <algorithm>
#include <utility>

#include "AboutText.h"
#include "Accessible.h"
#include "Messages.h"
#include "ProcessDirectory.h"
#include "Wide.h"
#include "Win32FileSystem.h"
#include "WindowSettings.h"

namespace settings = kalvix::settings;

namespace {

constexpr wchar_t kClassName[] = L"TForm1";
// A tool window: a narrow title bar with the caption and the close button only, a frame
// that cannot be resized.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT;

std::unique_ptr<kalvix::FileSystem> OwnFileSystem(const kalvix::WindowSetup& setup) {
    if (setup.fileSystem != nullptr)
        return nullptr;
    return std::make_unique<kalvix::Win32FileSystem>();
}

HFONT MakeFont(const kalvix::Scale& scale, bool bold) {
    return CreateFontW(-scale(settings::kFontPixels), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, settings::kFontFace);
}

// The modifier keys held (MOD_SHIFT, MOD_CONTROL, MOD_ALT), as the key handler is told them.
UINT ShiftState() {
    UINT shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= MOD_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= MOD_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        shift |= MOD_ALT;
    return shift;
}

// Takes away the keyboard and mouse input that waited while a run held the thread: the
// window takes none during a run, and a click on Start then would start another.
void DropWaitingInput() {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

}  // namespace

TForm1::TForm1(kalvix::WindowSetup setup)
    : ownFileSystem_(OwnFileSystem(setup)),
      fileSystem_(setup.fileSystem ? *setup.fileSystem : *ownFileSystem_),
      volumes_(setup.volumes ? std::move(*setup.volumes) : fileSystem_.Volumes()),
      JvDirectoryListBox1(fileSystem_, volumes_),
      JvDriveCombo1(volumes_),
      JvSpeedButton1(kalvix::WideFromUtf8(kalvix::kStartCaption)),
      JvCheckBox1(settings::kDoNotRenameCaption, settings::kCheckBox1Id,
                  settings::kCheckBox1Geometry),
      JvCheckBox2(settings::kDoNotEnterCaption, settings::kCheckBox2Id,
                  settings::kCheckBox2Geometry),
      failedRun_(std::move(setup.failedRun)) {
    static const ATOM registered = kalvix::windows::RegisterWindowClass(
        kClassName, WindowProc, kalvix::windows::WindowBrush());
    (void)registered;

    dpi_ = kalvix::MonitorDpi(settings::kPosition);
    const kalvix::Scale scale(dpi_);
    RECT frame{0, 0, scale(settings::kClientSize.cx), scale(settings::kClientSize.cy)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    // Hidden until the message loop shows it; no rule of placement applies.
    handle_ = CreateWindowExW(kExStyle, kClassName, settings::kCaption, kStyle,
                              scale(settings::kPosition.x), scale(settings::kPosition.y),
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    // Created in the order of Tab: the directory list, the drive selector, the options.
    JvDirectoryListBox1.Create(handle_);
    JvDriveCombo1.Create(handle_);
    JvPanel1.Create(handle_);
    JvCheckBox1.Create(JvPanel1.Handle());
    JvCheckBox2.Create(JvPanel1.Handle());
    JvSpeedButton1.Create(JvPanel1.Handle());
    JvSpeedButton1.OnClick([this] { Handle([this] { JvSpeedButton1Click(); }); });
    // For screen readers: names where there are no captions, and the roles the window's
    // own and owner-drawn controls cannot tell. The options and Start go by their captions.
    using kalvix::windows::MakeAccessible;
    MakeAccessible(JvDriveCombo1.Handle(), settings::kDriveComboName, ROLE_SYSTEM_COMBOBOX,
                   {[this] { return JvDriveCombo1.RowCount(); },
                    [this](std::size_t row) { return JvDriveCombo1.RowName(row); }});
    MakeAccessible(JvDirectoryListBox1.Handle(), settings::kDirectoryListName, ROLE_SYSTEM_LIST,
                   {[this] { return JvDirectoryListBox1.RowCount(); },
                    [this](std::size_t row) { return JvDirectoryListBox1.RowName(row); }});
    MakeAccessible(JvPanel1.Handle(), settings::kPanelName, ROLE_SYSTEM_GROUPING);
    MakeAccessible(JvCheckBox1.Handle(), nullptr, ROLE_SYSTEM_CHECKBUTTON);
    MakeAccessible(JvCheckBox2.Handle(), nullptr, ROLE_SYSTEM_CHECKBUTTON);
    MakeAccessible(JvSpeedButton1.Handle(), nullptr, ROLE_SYSTEM_PUSHBUTTON);
    // The window texts say the same to tools that read them.
    SetWindowTextW(JvDirectoryListBox1.Handle(), settings::kDirectoryListName);
    SetWindowTextW(JvPanel1.Handle(), settings::kPanelName);
    Layout(dpi_);

    Handle([this] { JvDirectoryListBox1.Start(settings::kStoredDirectory); });
    Handle([this] { JvDirectoryListBox1.Link(JvDriveCombo1); });
    Handle([this] { FormCreate(); });
}

TForm1::~TForm1() {
    kalvix::Application::SetMainWindow(nullptr);
    if (IsWindow(handle_))
        DestroyWindow(handle_);
    DeleteObject(font_);
    DeleteObject(boldFont_);
}

template <class Handler>
void TForm1::Handle(Handler&& handler) {
    ++handling_;
    kalvix::HandleEvent(handler);
    --handling_;
    if (runFailed_) {
        runFailed_ = false;
        EnableStartButton();
        ShowOnStartButton(kalvix::kStartCaption);
    }
}

void TForm1::Layout(int dpi) {
    dpi_ = dpi;
    const kalvix::Scale scale(dpi);
    const HFONT oldFont = font_;
    const HFONT oldBold = boldFont_;
    font_ = MakeFont(scale, false);
    boldFont_ = MakeFont(scale, true);
    JvDriveCombo1.Layout(scale, font_);
    JvDirectoryListBox1.Layout(scale, font_);
    JvPanel1.Layout(scale);
    JvCheckBox1.Layout(scale, font_);
    JvCheckBox2.Layout(scale, font_);
    JvSpeedButton1.Layout(scale, boldFont_);
    if (oldFont != nullptr)
        DeleteObject(oldFont);
    if (oldBold != nullptr)
        DeleteObject(oldBold);
    // The client area exactly: the frame the system draws may differ from its estimate.
    RECT outer;
    RECT client;
    GetWindowRect(handle_, &outer);
    GetClientRect(handle_, &client);
    const int width = scale(settings::kClientSize.cx) + (outer.right - outer.left) - client.right;
    const int height = scale(settings::kClientSize.cy) + (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(handle_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    KeepOnScreen();
}

void TForm1::KeepOnScreen() {
    RECT outer;
    GetWindowRect(handle_, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromRect(&outer, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    LONG left = std::min(outer.left, work.right - (outer.right - outer.left));
    LONG top = std::min(outer.top, work.bottom - (outer.bottom - outer.top));
    left = std::max(left, work.left);
    top = std::max(top, work.top);
    if (left != outer.left || top != outer.top)
        SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::Run() {
    kalvix::Application::SetMainWindow(handle_);
    ShowWindow(handle_, SW_SHOWNORMAL);
    UpdateWindow(handle_);
    SetFocus(JvDirectoryListBox1.Handle());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (PreTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool TForm1::PreTranslate(MSG& message) {
    const bool ours = message.hwnd == handle_ || IsChild(handle_, message.hwnd);
    if (!ours)
        return false;
    // Enter anywhere presses Start, once while it is held; in the open drop-down list it
    // chooses the row, as the list does by itself.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
        SendMessageW(JvDriveCombo1.Handle(), CB_GETDROPPEDSTATE, 0, 0) == FALSE) {
        const bool repeated = (message.lParam & (1 << 30)) != 0;
        if (!repeated)
            JvSpeedButton1.Click();
        return true;
    }
    // KeyPreview: the window sees each key release before the focused control does.
    if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) {
        const auto key = static_cast<WORD>(message.wParam);
        Handle([&] { FormKeyUp(key, ShiftState()); });
        if (key == VK_F1)
            return true;
    }
    // Tab through the controls that take the focus.
    return IsDialogMessageW(handle_, &message) != FALSE;
}

void TForm1::FormCreate() {
    if (!failedRun_)
        return;
    const kalvix::FailedRun run = *std::exchange(failedRun_, std::nullopt);
    SetOptions(run.options);
    if (!run.directory.empty()) {
        // The box must show the run's error: a directory gone since leaves the list where
        // it is.
        try {
            SelectDriveOf(run.directory);
            SelectDirectory(run.directory);
        } catch (...) {
        }
    }
    if (run.started) {
        DisableStartButton();
        ShowOnStartButton(run.StartCaption());
        runFailed_ = true;  // the button is mended once the error has been shown
    }
    std::rethrow_exception(run.error);
}

void TForm1::JvSpeedButton1Click() {
    try {
        kalvix::ProcessDirectory(JvDirectoryListBox1.Directory(), *this, fileSystem_);
    } catch (...) {
        runFailed_ = true;  // the button is mended once the error has been shown
        // The box then shows over the controls as they are.
        ThawControls();
        DropWaitingInput();
        throw;
    }
    DropWaitingInput();
}

void TForm1::FormKeyUp(WORD key, UINT) {
    if (key == VK_F1)
        ShowAbout();
}

void TForm1::ShowAbout() {
    // The system's box copies caption, text and button with Ctrl+C by itself.
    const std::wstring text = kalvix::WideFromUtf8(kalvix::kAboutText);
    MessageBoxW(handle_, text.c_str(), settings::kAboutCaption, MB_OK | MB_ICONINFORMATION);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (...) {
        kalvix::Application::HandleException(std::current_exception());
        return 0;
    }
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == settings::kDriveComboId && code == CBN_SELCHANGE)
                JvDriveCombo1.SelectionChanged();
            else if (id == settings::kDirectoryListId &&
                     (code == LBN_SELCHANGE || code == LBN_DBLCLK))
                JvDirectoryListBox1.OpenHighlightedLater();
            return 0;
        }
        case kalvix::windows::kChooseDrive:
            // A choice made before a box opened waits for no one once it is closed.
            if (handling_ == 0)
                Handle([&] { JvDriveCombo1.Choose(wParam); });
            return 0;
        case kalvix::windows::kOpenRow:
            if (handling_ == 0)
                Handle([&] { JvDirectoryListBox1.Open(wParam, lParam); });
            return 0;
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            const kalvix::Scale scale(dpi_);
            if (item.CtlID == settings::kDirectoryListId)
                item.itemHeight = static_cast<UINT>(scale(settings::kDirectoryRowHeight));
            else if (item.itemID == static_cast<UINT>(-1))
                item.itemHeight =
                    static_cast<UINT>(scale(settings::kDriveComboGeometry.height) - 6);
            else
                item.itemHeight = static_cast<UINT>(scale(settings::kDriveRowHeight));
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.CtlID == settings::kDirectoryListId)
                JvDirectoryListBox1.DrawItem(item);
            else if (item.CtlID == settings::kDriveComboId)
                JvDriveCombo1.DrawItem(item);
            return TRUE;
        }
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT: {
            // The drive selector and the directory list: black on grey.
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, settings::kListText);
            SetBkColor(dc, settings::kListColour);
            return reinterpret_cast<LRESULT>(kalvix::windows::ListBrush());
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            Layout(HIWORD(wParam));
            return 0;
        }
        case WM_PAINT:
            if (!runCanvas_)
                return DefWindowProcW(handle_, message, wParam, lParam);
            {
                PAINTSTRUCT paint;
                const HDC dc = BeginPaint(handle_, &paint);
                PaintRun(dc);
                EndPaint(handle_, &paint);
            }
            return 0;
        case WM_ERASEBKGND:
            if (runCanvas_)
                return 1;  // the copy covers the whole client area
            return DefWindowProcW(handle_, message, wParam, lParam);
        case WM_CLOSE:
            // Closing the window ends the message loop, and so the program.
            DestroyWindow(handle_);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(handle_, message, wParam, lParam);
    }
}

bool TForm1::DoNotRenameSubdirectories() {
    return JvCheckBox1.Checked();
}

bool TForm1::DoNotEnterSubdirectories() {
    return JvCheckBox2.Checked();
}

void TForm1::DisableStartButton() {
    JvSpeedButton1.SetEnabled(false);
    FreezeControls();
}

void TForm1::ShowOnStartButton(std::string_view text) {
    JvSpeedButton1.SetCaption(kalvix::WideFromUtf8(text));
}

void TForm1::RepaintNow() {
    // Hidden, as in a command-line run, the window has nothing to show.
    if (!IsWindowVisible(handle_))
        return;
    if (runCanvas_) {
        // The controls' areas are the window's own to paint: one paint for the whole.
        RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
        return;
    }
    RedrawWindow(handle_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TForm1::EnableStartButton() {
    ThawControls();
    JvSpeedButton1.SetEnabled(true);
}

void TForm1::FreezeControls() {
    // Hidden, as in a command-line run, the window paints nothing.
    if (runCanvas_ || !IsWindowVisible(handle_))
        return;
    // What is due, the disabled button included, is painted before it is copied.
    RedrawWindow(handle_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    runCanvas_.emplace(handle_);
    JvSpeedButton1.SetDrawnByParent(true);
    // Not clipped by its controls, the window's own paint covers them.
    SetWindowLongPtrW(handle_, GWL_STYLE, GetWindowLongPtrW(handle_, GWL_STYLE) & ~WS_CLIPCHILDREN);
}

void TForm1::ThawControls() {
    if (!runCanvas_)
        return;
    SetWindowLongPtrW(handle_, GWL_STYLE, GetWindowLongPtrW(handle_, GWL_STYLE) | WS_CLIPCHILDREN);
    JvSpeedButton1.SetDrawnByParent(false);
    runCanvas_.reset();
    // The controls paint themselves again, when the message loop comes to it.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TForm1::PaintRun(HDC dc) {
    const HWND button = JvSpeedButton1.Handle();
    RECT face;
    GetClientRect(button, &face);
    MapWindowPoints(button, handle_, reinterpret_cast<POINT*>(&face), 2);
    runCanvas_->DrawAt({face.left, face.top}, {face.right - face.left, face.bottom - face.top},
                       [&](HDC canvas) { JvSpeedButton1.PaintFace(canvas); });
    runCanvas_->CopyTo(dc);
}

void TForm1::SetOptions(const kalvix::WalkOptions& options) {
    JvCheckBox1.SetChecked(options.doNotRenameSubdirectories);
    JvCheckBox2.SetChecked(options.doNotEnterSubdirectories);
}

void TForm1::SelectDriveOf(const std::string& directory) {
    JvDriveCombo1.SetDrive(volumes_.RootOf(directory));
}

void TForm1::SelectDirectory(const std::string& directory) {
    JvDirectoryListBox1.SetDirectory(directory);
}
