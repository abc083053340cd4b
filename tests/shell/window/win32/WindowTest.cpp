// The Windows window's real controls in this process under Wine: their stored geometry
// and settings, and what the user's choices do, the error boxes included, which are read
// and closed here.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeRefusingFileSystem.h"
#include "TempTree.h"
#include "Unit1.h"
#include "Wide.h"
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
};

// Reads and closes this process's message boxes while it lives.
class BoxCloser {
  public:
    explicit BoxCloser(HWND startButton)
        : startButton_(startButton), thread_([this] { Watch(); }) {}
    ~BoxCloser() { Boxes(); }
    std::vector<Box> Boxes() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return boxes_;
    }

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
                boxes_.push_back({TextOf(box), TextOf(text), TextOf(startButton_)});
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    HWND startButton_;
    std::vector<Box> boxes_;
    std::atomic<bool> stop_{false};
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

TEST(Window, StoredGeometryAndSettings) {
    TForm1 form;
    RECT outer;
    GetWindowRect(form.Handle(), &outer);
    EXPECT_EQ(outer.left, 222);
    EXPECT_EQ(outer.top, 109);
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 208);
    EXPECT_EQ(client.bottom, 320);
    const LONG_PTR style = GetWindowLongPtrW(form.Handle(), GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE);
    EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_EQ(TextOf(form.Handle()), "Kalvix Renamer v 1.1");

    const HWND panel = form.JvPanel1.Handle();
    const struct {
        HWND control;
        HWND parent;
        RECT rect;
    } controls[] = {
        {form.JvDriveCombo1.Handle(), form.Handle(), {0, 0, 208, 22}},
        {form.JvDirectoryListBox1.Handle(), form.Handle(), {0, 22, 208, 247}},
        {panel, form.Handle(), {0, 247, 208, 320}},
        {form.JvCheckBox1.Handle(), panel, {8, 8, 204, 25}},
        {form.JvCheckBox2.Handle(), panel, {8, 24, 185, 41}},
        {form.JvSpeedButton1.Handle(), panel, {8, 43, 201, 65}},
    };
    for (const auto& c : controls) {
        const RECT rect = RectIn(c.control, c.parent);
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        EXPECT_EQ(rect.right, c.rect.right);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
    }
    EXPECT_EQ(TextOf(form.JvCheckBox1.Handle()), "Непереименовывать подкаталоги");
    EXPECT_EQ(TextOf(form.JvCheckBox2.Handle()), "Незаходить в подкаталоги");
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
    EXPECT_EQ(SendMessageW(form.JvDirectoryListBox1.Handle(), LB_GETITEMHEIGHT, 0, 0), 17);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));  // until the message loop shows it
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

}  // namespace
}  // namespace kalvix
