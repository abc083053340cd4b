// The Windows window's real controls in this process under Wine: their stored geometry
// and settings, and what the user's choices do, the error boxes included, which are read
// and closed here.
#include <windows.h>

#include <gtest/gtest.h>
#include <oleacc.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeRefusingFileSystem.h"
#include "InOutError.h"
#include "ProgramVersion.h"
#include "TempTree.h"
#include "Unit1.h"
#include "Wide.h"
#include "Win32FileSystem.h"
#include "WindowSettings.h"

namespace kalvix {
namespace {

using testing::FakeRefusingFileSystem;
using testing::TempTree;

std::string TextOf(HWND window) {
    wchar_t buffer[1024];
    const int length = GetWindowTextW(window, buffer, 1024);
    return Utf8FromWide(std::wstring_view(buffer, static_cast<std::size_t>(length)));
}

struct Box {
    std::string caption;
    std::string text;
    std::string startCaption;  // the Start button's while the box was open
    bool startEnabled = false;
};

// The Start button of this process's window, hidden or not; none before it exists.
HWND StartButtonOfTheWindow() {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"TForm1", nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != GetCurrentProcessId())
            continue;
        const HWND panel = FindWindowExW(window, nullptr, L"TJvPanel", nullptr);
        return panel ? FindWindowExW(panel, nullptr, L"TJvSpeedButton", nullptr) : nullptr;
    }
    return nullptr;
}

// Reads and closes this process's message boxes while it lives; the Start button read is
// `startButton`, or the window's, found when a box shows, while it is being created.
class BoxCloser {
  public:
    explicit BoxCloser(HWND startButton = nullptr)
        : startButton_(startButton), thread_([this] { Watch(); }) {}
    ~BoxCloser() { Boxes(); }
    std::vector<Box> Boxes() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return boxes_;
    }
    // How many boxes it has closed so far; it goes on watching.
    std::size_t Count() const { return count_; }

  private:
    void Watch() {
        std::set<HWND> seen;
        while (!stop_) {
            HWND box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(box, &owner);
                if (owner != GetCurrentProcessId() || !IsWindowVisible(box) || seen.count(box))
                    continue;
                // A box may show before its text is in place; it is read once it is.
                const HWND text = GetDlgItem(box, 0xFFFF);
                if (text == nullptr || TextOf(text).empty())
                    continue;
                seen.insert(box);
                const HWND start = startButton_ ? startButton_ : StartButtonOfTheWindow();
                boxes_.push_back({TextOf(box), TextOf(text), start ? TextOf(start) : "",
                                  start && IsWindowEnabled(start)});
                ++count_;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    HWND startButton_;
    std::vector<Box> boxes_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> count_{0};
    std::thread thread_;
};

// Dispatches what the window has posted itself, as its message loop would.
void Pump(TForm1& form) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (form.PreTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

RECT RectIn(HWND window, HWND parent) {
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The user's move of the list's highlight to `row`.
void HighlightRow(TForm1& form, std::size_t row) {
    const HWND list = form.JvDirectoryListBox1.Handle();
    SendMessageW(list, LB_SETCURSEL, row, 0);
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(settings::kDirectoryListId, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    Pump(form);
}

std::size_t RowOf(const TForm1& form, const std::string& path) {
    const auto& rows = form.JvDirectoryListBox1.Selection().Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].path == path)
            return i;
    ADD_FAILURE() << "no row " << path;
    return 0;
}

void ClickStart(TForm1& form) {
    const HWND button = form.JvSpeedButton1.Handle();
    SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Pump(form);
}

// What the client area of `window` shows, its controls included, one pixel a word.
std::vector<DWORD> ClientPixels(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    const HDC screen = GetDCEx(window, nullptr, DCX_CACHE);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC memory = CreateCompatibleDC(screen);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const DWORD*>(bits);
    std::vector<DWORD> pixels(first, first + client.right * client.bottom);
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(window, screen);
    return pixels;
}

// The windows of this thread that are sent WM_PAINT while one lives.
class PaintCounter {
  public:
    PaintCounter() {
        painted_.clear();
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    ~PaintCounter() { UnhookWindowsHookEx(hook_); }
    std::vector<HWND> Painted() const { return painted_; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent.message == WM_PAINT)
            painted_.push_back(sent.hwnd);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline std::vector<HWND> painted_;
    HHOOK hook_;
};

void ShowForm(TForm1& form) {
    // Away from the window: a button under the mouse would change under the test's hands.
    SetCursorPos(0, 0);
    ShowWindow(form.Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(form.Handle());
    SetFocus(form.JvDirectoryListBox1.Handle());
    Pump(form);
}

std::string Utf8(const wchar_t* text) {
    return Utf8FromWide(text);
}

// A control's place in its parent, as its description gives it.
RECT RectOf(const settings::Box& box) {
    return {box.left, box.top, box.left + box.width, box.top + box.height};
}

// A pixel of ClientPixels, 0x00RRGGBB, as the COLORREF the description gives, 0x00BBGGRR.
COLORREF AsColour(DWORD pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// The window as its description has it (DescriptionTest checks the description itself):
// the place, which is inside the work area, the size, each control where it belongs, the
// texts, and the colours as they are drawn.
TEST(Window, StoredGeometryAndSettings) {
    TForm1 form;
    RECT outer;
    GetWindowRect(form.Handle(), &outer);
    EXPECT_EQ(outer.left, settings::kPosition.x);
    EXPECT_EQ(outer.top, settings::kPosition.y);
    RECT workArea;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0));
    RECT inside;
    EXPECT_TRUE(IntersectRect(&inside, &outer, &workArea) && EqualRect(&inside, &outer));
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, settings::kClientSize.cx);
    EXPECT_EQ(client.bottom, settings::kClientSize.cy);
    const LONG_PTR style = GetWindowLongPtrW(form.Handle(), GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE);
    EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_EQ(TextOf(form.Handle()), Utf8(settings::kCaption));

    const HWND panel = form.JvPanel1.Handle();
    const struct {
        HWND control;
        HWND parent;
        RECT rect;
    } controls[] = {
        {form.JvDriveCombo1.Handle(), form.Handle(), RectOf(settings::kDriveComboGeometry)},
        {form.JvDirectoryListBox1.Handle(), form.Handle(),
         RectOf(settings::kDirectoryListGeometry)},
        {panel, form.Handle(), RectOf(settings::kPanelGeometry)},
        {form.JvCheckBox1.Handle(), panel, RectOf(settings::kCheckBox1Geometry)},
        {form.JvCheckBox2.Handle(), panel, RectOf(settings::kCheckBox2Geometry)},
        {form.JvSpeedButton1.Handle(), panel, RectOf(settings::kSpeedButtonGeometry)},
    };
    for (const auto& c : controls) {
        const RECT rect = RectIn(c.control, c.parent);
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        EXPECT_EQ(rect.right, c.rect.right);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
    }
    EXPECT_EQ(TextOf(form.JvCheckBox1.Handle()), Utf8(settings::kDoNotRenameCaption));
    EXPECT_EQ(TextOf(form.JvCheckBox2.Handle()), Utf8(settings::kDoNotEnterCaption));
    EXPECT_TRUE(form.JvCheckBox1.Checked());
    EXPECT_TRUE(form.JvCheckBox2.Checked());
    EXPECT_EQ(TextOf(form.JvSpeedButton1.Handle()), "Start");
    // Tab passes the Start button by; the others take the focus.
    EXPECT_EQ(GetWindowLongPtrW(form.JvSpeedButton1.Handle(), GWL_STYLE) & WS_TABSTOP, 0);
    for (const HWND control : {form.JvDirectoryListBox1.Handle(), form.JvDriveCombo1.Handle(),
                               form.JvCheckBox1.Handle(), form.JvCheckBox2.Handle()})
        EXPECT_NE(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(form.JvDirectoryListBox1.Directory(), "C:\\");
    EXPECT_EQ(form.JvDriveCombo1.Drive(), "C:\\");
    EXPECT_EQ(SendMessageW(form.JvDirectoryListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0),
              settings::kDirectoryRowHeight);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));  // until the message loop shows it

    // As drawn: the panel's ground beside the options and the button, the list's below its
    // rows.
    ShowForm(form);
    const std::vector<DWORD> pixels = ClientPixels(form.Handle());
    const auto at = [&](int x, int y) {
        return AsColour(pixels[static_cast<std::size_t>(y * client.right + x)]);
    };
    const settings::Box& panelBox = settings::kPanelGeometry;
    EXPECT_EQ(at(panelBox.left + 2, panelBox.top + 2), settings::kWindowColour);
    EXPECT_EQ(at(client.right - 1, client.bottom - 1), settings::kWindowColour);
    const settings::Box& list = settings::kDirectoryListGeometry;
    EXPECT_EQ(at(list.left + list.width / 2, list.top + list.height - 8), settings::kListColour);
}

// A drive without a medium cannot exist here; the fake refuses the drive Z: with the code
// such a drive gives.
TEST(Window, ADriveThatCannotBeEnteredShowsTheErrorAndTheListStays) {
    FakeRefusingFileSystem fileSystem;
    fileSystem.Refuse("Z:", 21);
    WindowSetup setup;
    setup.fileSystem = &fileSystem;
    TForm1 form(std::move(setup));
    const auto rowsBefore = form.JvDirectoryListBox1.Selection().Rows();
    const auto& drives = form.JvDriveCombo1.Selector().List();
    const auto z = drives.IndexOfRoot("Z:\\");
    ASSERT_TRUE(z.has_value());
    BoxCloser closer(form.JvSpeedButton1.Handle());
    const HWND combo = form.JvDriveCombo1.Handle();
    SendMessageW(combo, CB_SETCURSEL, *z, 0);
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(settings::kDriveComboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    Pump(form);
    const std::vector<Box> boxes = closer.Boxes();
    EXPECT_EQ(form.JvDriveCombo1.Drive(), "Z:\\");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "kalvix");
    EXPECT_EQ(boxes[0].text, "I/O error 21.");
    // The selector shows the chosen drive; the list and Directory stay.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), static_cast<LRESULT>(*z));
    EXPECT_EQ(form.JvDriveCombo1.Drive(), "Z:\\");
    EXPECT_EQ(form.JvDirectoryListBox1.Directory(), "C:\\");
    EXPECT_EQ(form.JvDirectoryListBox1.Selection().Rows(), rowsBefore);
}

TEST(Window, OpeningRowsByTheHighlight) {
    TempTree tree;  // on C:, in the prefix's temporary folder
    tree.Dir("Альфа");
    tree.Dir("Бета");
    tree.Dir("Закрыто");
    FakeRefusingFileSystem fileSystem;
    fileSystem.Refuse(tree.Path("Закрыто"), 5);
    WindowSetup setup;
    setup.fileSystem = &fileSystem;
    TForm1 form(std::move(setup));
    form.SelectDirectory(tree.Root());
    const HWND list = form.JvDirectoryListBox1.Handle();
    BoxCloser closer(form.JvSpeedButton1.Handle());

    // A subdirectory row moves in, a path row moves up again.
    HighlightRow(form, RowOf(form, tree.Path("Альфа")));
    EXPECT_EQ(form.JvDirectoryListBox1.Directory(), tree.Path("Альфа"));
    HighlightRow(form, RowOf(form, tree.Root()));
    EXPECT_EQ(form.JvDirectoryListBox1.Directory(), tree.Root());

    // A row that cannot be entered: the box, and the highlight stays on it.
    const std::size_t closed = RowOf(form, tree.Path("Закрыто"));
    HighlightRow(form, closed);
    EXPECT_EQ(form.JvDirectoryListBox1.Directory(), tree.Root());
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), static_cast<LRESULT>(closed));

    // A row whose directory is gone lists the current directory anew.
    ASSERT_TRUE(MoveFileW(WideFromUtf8(tree.Path("Бета")).c_str(),
                          WideFromUtf8(tree.Path("Beta")).c_str()));
    HighlightRow(form, RowOf(form, tree.Path("Бета")));
    EXPECT_EQ(form.JvDirectoryListBox1.Directory(), tree.Root());
    RowOf(form, tree.Path("Beta"));

    const std::vector<Box> boxes = closer.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File access denied.");
}

TEST(Window, AFailedRunShowsItsErrorThenTheStartButtonIsUsableAgain) {
    TempTree tree;
    tree.File("Закрыто/Файл.txt");
    FakeRefusingFileSystem fileSystem;
    // Renamed first, then entered under its new name.
    fileSystem.Refuse(tree.Path("Zakrito"), 5);
    WindowSetup setup;
    setup.fileSystem = &fileSystem;
    TForm1 form(std::move(setup));
    form.SelectDirectory(tree.Root());
    form.SetOptions({false, false});
    BoxCloser closer(form.JvSpeedButton1.Handle());
    ClickStart(form);
    const std::vector<Box> boxes = closer.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File access denied.");
    // The box came while the button still showed the entry that failed.
    EXPECT_EQ(boxes[0].startCaption, tree.Path("Закрыто"));
    EXPECT_TRUE(form.JvSpeedButton1.Enabled());
    EXPECT_EQ(TextOf(form.JvSpeedButton1.Handle()), "Start");
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Zakrito", "Zakrito/Файл.txt"}));
}

// After a failed command-line run the window opens as the run left it, its box shown over
// the Start button as the run left it, and walks nothing: every name below would be renamed
// by a run with these options, and keeps its letters.
TEST(Window, AFailedCommandLineRunIsShownAsItLeftTheWindowWithoutAWalkOfItsOwn) {
    TempTree tree;
    tree.File("a/Ель");
    tree.Dir("a/Лес");
    const std::set<std::string> entries = tree.Entries();
    const struct {
        const char* name;
        std::string directory;  // selected by the run, or none
        bool started;
        std::exception_ptr error;
        std::string text;
        std::string directoryShown;
        std::string startCaptionInBox;
    } cases[] = {
        {"the directory named is missing", "", false,
         std::make_exception_ptr(EInOutError(2, tree.Path("missing"))), "File not found.", "C:\\",
         "Start"},
        {"a subdirectory cannot be entered", tree.Path("a"), true,
         std::make_exception_ptr(EInOutError(5, tree.Path("a/Лес"))), "File access denied.",
         tree.Path("a"), tree.Path("a/Лес")},
        {"the walk ran out of memory", tree.Path("a"), true,
         std::make_exception_ptr(std::runtime_error("Out of memory")), "Out of memory.",
         tree.Path("a"), "Start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCloser closer;
        WindowSetup setup;
        setup.failedRun = FailedRun{{true, false}, c.directory, c.started, c.error};
        TForm1 form(std::move(setup));
        const std::vector<Box> boxes = closer.Boxes();
        EXPECT_FALSE(IsWindowVisible(form.Handle()));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "kalvix");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].startCaption, c.startCaptionInBox);
        EXPECT_EQ(boxes[0].startEnabled, !c.started);
        EXPECT_TRUE(form.JvCheckBox1.Checked());
        EXPECT_FALSE(form.JvCheckBox2.Checked());
        EXPECT_EQ(form.JvDirectoryListBox1.Directory(), c.directoryShown);
        EXPECT_TRUE(form.JvSpeedButton1.Enabled());
        EXPECT_EQ(TextOf(form.JvSpeedButton1.Handle()), "Start");
        EXPECT_EQ(tree.Entries(), entries);
    }
}

TEST(Window, StartWalksTheSelectedDirectoryAndShowsEachEntry) {
    TempTree tree;
    tree.File("Прочьти.txt");
    tree.File("Папка/Файл.txt");
    TForm1 form;
    form.SelectDirectory(tree.Root());
    ClickStart(form);
    // Both options on: the files directly in it only.
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Prochti.txt", "Папка", "Папка/Файл.txt"}));
    EXPECT_TRUE(form.JvSpeedButton1.Enabled());
    EXPECT_EQ(TextOf(form.JvSpeedButton1.Handle()), "Start");
}

// At each entry of a run in the shown window, the window is painted whole in one paint of
// its own: the controls as they showed at the start, the Start button as it would paint
// itself with the entry's path; once the run is over the controls paint themselves again.
TEST(Window, ARunRepaintsTheWholeWindowInOnePaintAsItsControlsWouldPaintIt) {
    TempTree tree;
    for (const char* name : {"Альфа", "Бета", "Гамма", "Дельта"})
        tree.Dir(name);
    TForm1 form;
    form.SelectDirectory(tree.Root());
    ShowForm(form);
    const HWND window = form.Handle();
    const std::vector<DWORD> idle = ClientPixels(window);

    // What the controls paint themselves for the entries below, the button disabled.
    const std::string entries[] = {tree.Path("Альфа"), "C:\\a", tree.Path("Альфа")};
    const auto livePixels = [&](const std::string& caption) {
        form.JvSpeedButton1.SetEnabled(false);
        form.JvSpeedButton1.SetCaption(WideFromUtf8(caption));
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return ClientPixels(window);
    };
    std::vector<std::vector<DWORD>> live;
    for (const std::string& entry : entries)
        live.push_back(livePixels(entry));
    ASSERT_TRUE(live[0] != live[1]);
    form.JvSpeedButton1.SetEnabled(true);
    form.ShowOnStartButton("Start");
    Pump(form);
    ASSERT_TRUE(ClientPixels(window) == idle);

    // As the walk drives the window.
    form.DisableStartButton();
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        form.ShowOnStartButton(entries[i]);
        std::vector<HWND> painted;
        {
            const PaintCounter counter;
            form.RepaintNow();
            painted = counter.Painted();
        }
        EXPECT_EQ(painted, std::vector<HWND>{window}) << entries[i];
        EXPECT_TRUE(ClientPixels(window) == live[i]) << entries[i];
    }
    form.EnableStartButton();
    form.ShowOnStartButton("Start");
    {
        const PaintCounter counter;
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        const std::vector<HWND> painted = counter.Painted();
        EXPECT_TRUE(std::find(painted.begin(), painted.end(), form.JvDirectoryListBox1.Handle()) !=
                    painted.end());
    }
    EXPECT_TRUE(ClientPixels(window) == idle);
}

// The user's click on Start and release of F1, as the system's input, while a run holds the
// thread: at the walk's first rename, through the real file system.
class FakeUserDuringRun final : public FileSystem {
  public:
    explicit FakeUserDuringRun(const TForm1*& form) : form_(form) {}
    int rootOpened = 0;
    bool inputQueued = false;
    std::string root;

    Opened Open(const std::string& path) override {
        if (path == root)
            ++rootOpened;
        Opened opened = real_.Open(path);
        if (opened.directory)
            opened.directory = std::make_unique<Directory>(*this, std::move(opened.directory));
        return opened;
    }
    SystemError CurrentDirectory(std::string& out) override { return real_.CurrentDirectory(out); }
    SystemError FindDirectory(const std::string& path) override {
        return real_.FindDirectory(path);
    }
    std::vector<Volume> Volumes() override { return real_.Volumes(); }

    // A click on the Start button, queued for this thread.
    void SendClickOnStart() const {
        RECT button;
        GetWindowRect(form_->JvSpeedButton1.Handle(), &button);
        SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, input, sizeof(INPUT));
    }
    // F1 pressed and released, queued for this thread.
    static void SendF1() {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = VK_F1;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }

    std::size_t DescriptorBudget() override { return real_.DescriptorBudget(); }

  private:
    class Directory final : public WrappedDirectory {
      public:
        Directory(FakeUserDuringRun& owner, std::unique_ptr<kalvix::Directory> real,
                  bool top = true)
            : WrappedDirectory(std::move(real)), owner_(owner), top_(top) {}
        SystemError Rename(std::string_view from, std::string_view to, EntryKind kind) override {
            if (top_ && !owner_.inputQueued) {
                owner_.SendClickOnStart();
                SendF1();
                // In the queue, unread, as the walk reads no messages.
                const DWORD waiting = HIWORD(GetQueueStatus(QS_MOUSEBUTTON | QS_KEY));
                owner_.inputQueued = (waiting & QS_MOUSEBUTTON) && (waiting & QS_KEY);
            }
            return WrappedDirectory::Rename(from, to, kind);
        }

      protected:
        // The input is queued at the first rename in the top directory.
        std::unique_ptr<kalvix::Directory> Wrap(std::unique_ptr<kalvix::Directory> inner) override {
            return std::make_unique<Directory>(owner_, std::move(inner), false);
        }

      private:
        FakeUserDuringRun& owner_;
        bool top_;
    };

    const TForm1*& form_;
    Win32FileSystem real_;
};

// What waited while a run held the thread is dropped when it ends: no second run, no about
// box. The same input after the run does both.
TEST(Window, TheInputQueuedDuringARunIsDroppedWhenItEnds) {
    TempTree tree;
    tree.File("Прочьти.txt");
    tree.File("Папка/Файл.txt");
    const TForm1* shown = nullptr;
    FakeUserDuringRun fileSystem(shown);
    fileSystem.root = tree.Root();
    WindowSetup setup;
    setup.fileSystem = &fileSystem;
    TForm1 form(std::move(setup));
    shown = &form;
    form.SelectDirectory(tree.Root());
    ShowForm(form);
    BoxCloser closer(form.JvSpeedButton1.Handle());

    fileSystem.rootOpened = 0;
    ClickStart(form);
    Pump(form);
    ASSERT_TRUE(fileSystem.inputQueued);
    EXPECT_EQ(fileSystem.rootOpened, 1);
    EXPECT_EQ(tree.Entries(), (std::set<std::string>{"Prochti.txt", "Папка", "Папка/Файл.txt"}));

    EXPECT_TRUE(closer.Boxes().empty());

    // Outside a run the same input starts a run, and opens the about box.
    BoxCloser afterRun(form.JvSpeedButton1.Handle());
    const auto pumpUntil = [&](auto done) {
        for (int i = 0; i < 250 && !done(); ++i) {
            Pump(form);
            Sleep(20);
        }
    };
    fileSystem.SendClickOnStart();
    pumpUntil([&] { return fileSystem.rootOpened == 2; });
    EXPECT_EQ(fileSystem.rootOpened, 2);
    FakeUserDuringRun::SendF1();
    pumpUntil([&] { return afterRun.Count() > 0; });
    const std::vector<Box> boxes = afterRun.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Information");
}

// The window's key preview: F1 released on any control opens the about box; other keys
// and the press of F1 open nothing.
TEST(Window, F1ReleasedOpensTheAboutBox) {
    TForm1 form;
    BoxCloser closer(form.JvSpeedButton1.Handle());
    const HWND list = form.JvDirectoryListBox1.Handle();
    for (const auto& [message, key] :
         {std::pair{WM_KEYDOWN, VK_F1}, std::pair{WM_KEYUP, VK_F2}, std::pair{WM_KEYUP, VK_F1}}) {
        PostMessageW(list, static_cast<UINT>(message), static_cast<WPARAM>(key), 0);
        Pump(form);
    }
    const std::vector<Box> boxes = closer.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Information");
    std::string text = boxes[0].text;
    EXPECT_TRUE(text.starts_with("Kalvix Renamer, что это?\r\n")) << text;
}

// Enter on any control presses Start once, however long it is held, and not in the open
// drop-down list, which takes it for its own.
TEST(Window, EnterPressesStartOnceAndNotInTheOpenDropDownList) {
    TempTree tree;
    TForm1 form;
    form.SelectDirectory(tree.Root());
    ShowForm(form);
    const auto renamed = [&] {
        const bool done = tree.Entries() == std::set<std::string>{"El.txt"};
        for (const std::string& entry : tree.Entries())
            DeleteFileW(WideFromUtf8(tree.Path(entry)).c_str());
        tree.File("Ель.txt");
        return done;
    };
    tree.File("Ель.txt");
    constexpr LPARAM kRepeat = 1 << 30;  // the key was down before: a repeat
    const auto press = [&](HWND control, LPARAM flags) {
        SetFocus(control);
        PostMessageW(control, WM_KEYDOWN, VK_RETURN, 1 | flags);
        Pump(form);
    };
    for (const HWND control : {form.JvDirectoryListBox1.Handle(), form.JvDriveCombo1.Handle(),
                               form.JvCheckBox1.Handle(), form.JvCheckBox2.Handle()}) {
        press(control, 0);
        EXPECT_TRUE(renamed()) << TextOf(control);
        EXPECT_EQ(GetFocus(), control);
        EXPECT_TRUE(form.JvCheckBox1.Checked());
        press(control, kRepeat);
        EXPECT_FALSE(renamed()) << TextOf(control);
    }
    // The keypad's Enter is VK_RETURN as well, an extended key.
    press(form.JvDirectoryListBox1.Handle(), 1 << 24);
    EXPECT_TRUE(renamed());

    const HWND combo = form.JvDriveCombo1.Handle();
    SetFocus(combo);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    press(combo, 0);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(renamed());
}

// What a screen reader is told of each control, read back through MSAA.
TEST(Window, EveryControlHasAnAccessibleNameAndRole) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        TForm1 form;
        ShowForm(form);
        const struct {
            HWND control;
            std::string name;
            LONG role;
        } controls[] = {
            {form.JvDriveCombo1.Handle(), Utf8(settings::kDriveComboName), ROLE_SYSTEM_COMBOBOX},
            {form.JvDirectoryListBox1.Handle(), Utf8(settings::kDirectoryListName),
             ROLE_SYSTEM_LIST},
            {form.JvPanel1.Handle(), Utf8(settings::kPanelName), ROLE_SYSTEM_GROUPING},
            {form.JvCheckBox1.Handle(), Utf8(settings::kDoNotRenameCaption),
             ROLE_SYSTEM_CHECKBUTTON},
            {form.JvCheckBox2.Handle(), Utf8(settings::kDoNotEnterCaption),
             ROLE_SYSTEM_CHECKBUTTON},
            {form.JvSpeedButton1.Handle(), "Start", ROLE_SYSTEM_PUSHBUTTON},
        };
        VARIANT self;
        VariantInit(&self);
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        for (const auto& c : controls) {
            IAccessible* accessible = nullptr;
            const HRESULT found = AccessibleObjectFromWindow(
                c.control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                reinterpret_cast<void**>(&accessible));
            ASSERT_TRUE(SUCCEEDED(found)) << c.name << std::hex << " " << found;
            BSTR name = nullptr;
            EXPECT_EQ(accessible->get_accName(self, &name), S_OK) << c.name;
            EXPECT_EQ(Utf8FromWide(name ? name : L""), c.name);
            SysFreeString(name);
            VARIANT role;
            VariantInit(&role);
            EXPECT_EQ(accessible->get_accRole(self, &role), S_OK) << c.name;
            EXPECT_EQ(role.vt, VT_I4) << c.name;
            EXPECT_EQ(role.lVal, c.role) << c.name;
            if (c.role == ROLE_SYSTEM_CHECKBUTTON) {
                VARIANT state;
                VariantInit(&state);
                EXPECT_EQ(accessible->get_accState(self, &state), S_OK) << c.name;
                EXPECT_NE(state.lVal & STATE_SYSTEM_CHECKED, 0) << c.name;
            }
            accessible->Release();
        }
        // The rows the program draws itself: the list's, the drive shown.
        TempTree tree;
        tree.Dir("Папка");
        form.SelectDirectory(tree.Root());
        IAccessible* list = nullptr;
        ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(
            form.JvDirectoryListBox1.Handle(), static_cast<DWORD>(OBJID_CLIENT),
            __uuidof(IAccessible), reinterpret_cast<void**>(&list))));
        long rows = 0;
        EXPECT_EQ(list->get_accChildCount(&rows), S_OK);
        EXPECT_EQ(static_cast<std::size_t>(rows),
                  form.JvDirectoryListBox1.Selection().Rows().size());
        std::vector<std::string> names;
        for (long row = 1; row <= rows; ++row) {
            VARIANT child;
            VariantInit(&child);
            child.vt = VT_I4;
            child.lVal = row;
            BSTR name = nullptr;
            EXPECT_EQ(list->get_accName(child, &name), S_OK);
            names.push_back(Utf8FromWide(name ? name : L""));
            SysFreeString(name);
            VARIANT role;
            EXPECT_EQ(list->get_accRole(child, &role), S_OK);
            EXPECT_EQ(role.lVal, ROLE_SYSTEM_LISTITEM);
        }
        list->Release();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "Папка");
        IAccessible* combo = nullptr;
        ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(
            form.JvDriveCombo1.Handle(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
            reinterpret_cast<void**>(&combo))));
        BSTR value = nullptr;
        EXPECT_EQ(combo->get_accValue(self, &value), S_OK);
        EXPECT_NE(Utf8FromWide(value ? value : L"").find("C:"), std::string::npos);
        SysFreeString(value);
        combo->Release();
        // The list and the panel say their names in their window texts as well.
        EXPECT_EQ(TextOf(form.JvDirectoryListBox1.Handle()), Utf8(settings::kDirectoryListName));
        EXPECT_EQ(TextOf(form.JvPanel1.Handle()), Utf8(settings::kPanelName));
    }
    CoUninitialize();
}

}  // namespace
}  // namespace kalvix
