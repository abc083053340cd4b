// The tree is made and read through the Win32 API, so that the tests go the way the
// program goes: under Wine, through its drive mapping.
#include "TempTree.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "Wide.h"

namespace kalvix::testing {
namespace {

std::wstring Wide(const std::string& path) {
    return WideFromUtf8(path);
}

// Makes each directory on the way down, then the last one. The search starts at index 3 to pass
// over the drive's root: for "C:\a\b" it makes "C:\a" in the loop and "C:\a\b" after it. Failures
// in the loop are ignored, since those parents mostly exist already; a parent that is really
// missing makes the last call fail, and that one throws.
void CreateDirectories(const std::string& path) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryW(Wide(path.substr(0, at)).c_str(), nullptr);
    if (!CreateDirectoryW(Wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create " + path);
}

std::string Parent(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

// Calls `visit` with the name and attributes of each entry directly in `directory`. A directory
// that cannot be listed counts as empty. "." and ".." are left out, because the callers recurse
// and would otherwise never come to an end.
template <class Visit>
void ForEachEntry(const std::wstring& directory, Visit&& visit) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((directory + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            visit(name, data.dwFileAttributes);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// True for real directories only. A link to a directory carries both attributes, so neither the
// removal nor the listing passes through it into files outside the tree.
bool Enters(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Empties the directory depth first and then removes it, because RemoveDirectoryW takes only empty
// directories. Failures are ignored, which suits its use in the destructor.
void RemoveAll(const std::wstring& directory) {
    ForEachEntry(directory, [&](const std::wstring& name, DWORD attributes) {
        const std::wstring path = directory + L"\\" + name;
        // A read-only entry cannot be deleted until that attribute is cleared. The choice below
        // still uses the attributes read before this change.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (Enters(attributes))
            RemoveAll(path);
        else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            RemoveDirectoryW(path.c_str());
        else
            DeleteFileW(path.c_str());
    });
    RemoveDirectoryW(directory.c_str());
}

// `prefix` is empty at the root and ends in "/" below it, so a file b in the directory a yields
// "a" and then "a/b".
void CollectEntries(const std::wstring& directory, const std::string& prefix,
                    std::set<std::string>& out) {
    ForEachEntry(directory, [&](const std::wstring& name, DWORD attributes) {
        const std::string relative = prefix + Utf8FromWide(name);
        out.insert(relative);
        if (Enters(attributes))
            CollectEntries(directory + L"\\" + name, relative + "/", out);
    });
}

}  // namespace

TempTree::TempTree() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // On success the length leaves out the terminating null; a larger value is the size the buffer
    // would have needed.
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("no temporary folder");
    // The counter keeps trees within one process apart, and the process id keeps processes apart.
    // A folder left behind by an earlier process with the same id makes CreateDirectoryW fail, and
    // the next number is tried.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "kalvix-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(counter++);
        // GetTempPathW ends its path with a backslash, so the name follows directly.
        std::string root = Utf8FromWide(temp) + name;
        if (CreateDirectoryW(Wide(root).c_str(), nullptr)) {
            root_ = std::move(root);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempTree::~TempTree() {
    RemoveAll(Wide(root_));
}

std::string TempTree::Path(const std::string& relative) const {
    std::string path = root_ + "\\" + relative;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void TempTree::File(const std::string& relative, const std::string& content) const {
    const std::string path = Path(relative);
    CreateDirectories(Parent(path));
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + path);
    // The default content is `relative` as the caller wrote it, with "/" and not the backslashes
    // of `path`.
    const std::string& text = content.empty() ? relative : content;
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    if (!wrote || written != text.size())
        throw std::runtime_error("cannot write " + path);
}

void TempTree::Dir(const std::string& relative) const {
    CreateDirectories(Path(relative));
}

namespace {

// INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
// for a reparse point.
bool IsReparsePoint(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Wine's CreateSymbolicLinkW makes nothing and says it did; Linux's ln makes the link,
// which Wine shows as a reparse point, through Wine's drive of the Linux root.
void LinkThroughWine(const std::wstring& link, const std::wstring& target) {
    using UnixName = char* (*)(const wchar_t*);
    // Only Wine's kernel32 exports this function, so a null result tells real Windows from Wine.
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        throw std::runtime_error("the system made no symbolic link, and this is no Wine");
    const auto unix = [&](const std::wstring& path) {
        char* name = unixName(path.c_str());
        if (name == nullptr)
            throw std::runtime_error("Wine has no Linux name for " + Utf8FromWide(path));
        // The name is copied before it is freed, as the function allocates it on the process heap
        // and leaves it to the caller.
        std::wstring wide = WideFromUtf8(name);
        HeapFree(GetProcessHeap(), 0, name);
        return wide;
    };
    // ln takes the target first and the link second; the quotes keep paths with spaces whole. The
    // string is not const because CreateProcessW may write to its command line.
    std::wstring command = L"Z:\\bin\\ln -s \"" + unix(target) + L"\" \"" + unix(link) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("cannot run ln");
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine's handle of a Linux process is signalled at once: the link is waited for.
    for (int tries = 0; tries < 1000 && GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++tries)
        Sleep(10);
}

}  // namespace

void TempTree::Link(const std::string& relative, const std::string& target) const {
    const std::wstring link = Wide(Path(relative));
    std::wstring to = Wide(target);
    for (wchar_t& c : to)
        if (c == L'/')
            c = L'\\';
    // Windows has separate kinds of links for files and directories, so the target is looked up
    // first. One that does not exist yet gets a file link.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    const DWORD flags =
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
             ? SYMBOLIC_LINK_FLAG_DIRECTORY
             : 0) |
        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // A reported success is not enough, so the link itself is looked at before the Wine route is
    // ruled out.
    if (!CreateSymbolicLinkW(link.c_str(), to.c_str(), flags) || !IsReparsePoint(link))
        LinkThroughWine(link, to);
    // Only existence is tested here, since under Wine a link to a file need not show as a reparse
    // point.
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw std::runtime_error("cannot make the link " + Path(relative));
}

std::string TempTree::Read(const std::string& relative) const {
    // Shared for writing too: a file the program still has open reads as it stands.
    const HANDLE file =
        CreateFileW(Wide(Path(relative)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot read " + relative);
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, which ends the loop.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

std::set<std::string> TempTree::Entries() const {
    std::set<std::string> entries;
    CollectEntries(Wide(root_), "", entries);
    return entries;
}

}  // namespace kalvix::testing
