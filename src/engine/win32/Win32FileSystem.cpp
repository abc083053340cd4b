#include "Win32FileSystem.h"

#include <windows.h>

#include "Wide.h"
#include "Win32Errors.h"

namespace kalvix {
namespace {

EntryKind KindOf(DWORD attributes) {
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return directory ? EntryKind::LinkToDirectory : EntryKind::OtherLink;
    return directory ? EntryKind::Directory : EntryKind::File;
}

bool IsHidden(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

std::wstring Child(const std::wstring& directory, std::string_view name) {
    std::wstring path = directory;
    if (path.empty() || path.back() != L'\\')
        path.push_back(L'\\');
    path += WideFromUtf8(name);
    return path;
}

// The attributes of what `path` names, links followed as Windows follows them.
SystemError AttributesOf(const std::wstring& path, DWORD& attributes) {
    attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? LastSystemError() : SystemError{};
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

class Win32Directory final : public Directory {
  public:
    explicit Win32Directory(std::wstring path) : path_(std::move(path)) {
        // "C:\" keeps its separator: alone, "C:" names the drive's current directory.
        if (path_.size() > 3 && path_.back() == L'\\')
            path_.pop_back();
    }

    SystemError MakeCurrent() override {
        const std::wstring current = path_.back() == L'\\' ? path_ : path_ + L'\\';
        return SetCurrentDirectoryW(current.c_str()) ? SystemError{} : LastSystemError();
    }

    // Whether a directory held by its path can be entered is known by entering it.
    SystemError CheckEnterable() override { return MakeCurrent(); }

    // Held by its path: no identity known, nothing to give up or take back.
    DirectoryIdentity Identity() const override { return {}; }
    void GiveUpDescriptor() override {}
    SystemError TakeBack(Directory&, std::string_view) override { return {}; }

    SystemError List(Listing& out) override {
        out.Clear();
        WIN32_FIND_DATAW data;
        const std::wstring pattern = Child(path_, "*.*");
        const HANDLE find =
            FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) {
            // An empty root lists nothing at all, which is no failure.
            const DWORD code = GetLastError();
            return code == ERROR_FILE_NOT_FOUND ? SystemError{} : SystemErrorFromCode(code);
        }
        SystemError error;
        do {
            out.Add(Utf8FromWide(data.cFileName), KindOf(data.dwFileAttributes),
                    IsHidden(data.dwFileAttributes));
        } while (FindNextFileW(find, &data));
        if (const DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES)
            error = SystemErrorFromCode(code);
        FindClose(find);
        return error;
    }

    // MoveFileW never replaces an existing entry, whatever its letter case.
    SystemError Rename(std::string_view from, std::string_view to) override {
        return MoveFileW(Child(path_, from).c_str(), Child(path_, to).c_str()) ? SystemError{}
                                                                               : LastSystemError();
    }

    Opened OpenSubdirectory(std::string_view name) override {
        std::wstring path = Child(path_, name);
        DWORD attributes = 0;
        if (const SystemError error = AttributesOf(path, attributes))
            return {nullptr, error};
        // A reparse point by now is not entered, as no link is.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return {};
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return {nullptr, SystemErrorFromCode(ERROR_DIRECTORY)};
        return {std::make_unique<Win32Directory>(std::move(path)), {}};
    }

  private:
    std::wstring path_;
};

}  // namespace

Opened Win32FileSystem::Open(const std::string& path) {
    // The full path, so that "X:" is the drive's own current directory, as entering it
    // would make current, and no longer means something else once another is current.
    std::wstring wide = FullPath(WideFromUtf8(path));
    DWORD attributes = 0;
    if (const SystemError error = AttributesOf(wide, attributes))
        return {nullptr, error};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {nullptr, SystemErrorFromCode(ERROR_DIRECTORY)};
    return {std::make_unique<Win32Directory>(std::move(wide)), {}};
}

SystemError Win32FileSystem::CurrentDirectory(std::string& out) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            return LastSystemError();
        if (length < buffer.size()) {
            buffer.resize(length);
            out = Utf8FromWide(buffer);
            return {};
        }
        buffer.resize(length);  // the size it needs, its terminator included
    }
}

SystemError Win32FileSystem::FindDirectory(const std::string& path) {
    DWORD attributes = 0;
    if (const SystemError error = AttributesOf(WideFromUtf8(path), attributes))
        return error;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? SystemError{}
                                                        : SystemErrorFromCode(ERROR_DIRECTORY);
}

std::vector<Volume> Win32FileSystem::Volumes() {
    std::vector<Volume> volumes;
    wchar_t roots[4 * 26 + 1] = {};
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(roots) - 1), roots);
    if (length == 0 || length >= std::size(roots))
        return volumes;
    // A drive without a medium must not ask for one.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (const wchar_t* root = roots; *root != L'\0'; root += wcslen(root) + 1) {
        wchar_t label[MAX_PATH + 1] = {};
        const bool fixed = GetDriveTypeW(root) == DRIVE_FIXED;
        if (!fixed || !GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                             nullptr, 0))
            label[0] = L'\0';
        volumes.push_back({Utf8FromWide(root), Utf8FromWide(label)});
    }
    SetErrorMode(previousMode);
    return volumes;
}

}  // namespace kalvix
