#include "Win32FileSystem.h"

#include <windows.h>

#include <memory>

#include "DirectoryHandle.h"
#include "Wide.h"
#include "Win32Errors.h"

namespace kalvix {
namespace {

using Hook = std::function<void(std::string_view name)>;

// The attributes of what `path` names, links followed as Windows follows them.
SystemError AttributesOf(const std::wstring& path, DWORD& attributes) {
    attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? LastSystemError() : SystemError{};
}

class Win32Directory final : public Directory {
  public:
    Win32Directory(Handle handle, const Hook& hook, DirectoryIdentity identity)
        : directory_(std::move(handle)), hook_(hook), identity_(identity) {}

    SystemError List(Listing& out) override { return ListByHandle(directory_.Get(), out); }
    // The entry is opened as itself, whatever its kind.
    SystemError Rename(std::string_view from, std::string_view to, EntryKind) override {
        return RenameByHandle(directory_.Get(), WideFromUtf8(from), WideFromUtf8(to));
    }
    // Neither directory nor error for a link, which is not entered.
    Opened OpenSubdirectory(std::string_view name) override {
        if (hook_)
            hook_(name);
        Handle child;
        Reached reached = Reached::Entry;
        if (const SystemError error =
                OpenSubdirectoryByHandle(directory_.Get(), WideFromUtf8(name), child, reached))
            return {nullptr, error};
        if (!child)
            return {};
        return Make(std::move(child), hook_, identity_.device);
    }
    // The child, when it is still the entry, takes the handle opened here: one opened
    // before its parent renamed it no longer renames under Wine, whose server renames
    // through the path a directory had when its handle was opened (and then reports an
    // invalid handle), and the parallel walk renames a directory the scan opened.
    bool StillHolds(std::string_view name, const Directory& child) override {
        const auto& held = static_cast<const Win32Directory&>(child);
        return OpenSameSubdirectory(directory_.Get(), WideFromUtf8(name), held.identity_,
                                    held.directory_);
    }
    // An entry opened as itself is on its directory's volume.
    SystemError IdentifyEntry(std::string_view name, EntryIdentity& out) override {
        out.device = identity_.device;
        return FileIndexByHandle(directory_.Get(), WideFromUtf8(name), out.inode);
    }
    // Open with the right to traverse it, which is what entering it takes.
    SystemError CheckEnterable() override { return {}; }
    SystemError MakeCurrent() override { return MakeCurrentByHandle(directory_.Get()); }
    DirectoryIdentity Identity() const override { return identity_; }
    bool Remote() override { return IsRemoteByHandle(directory_.Get()); }
    // The handle stays: the budget is never spent.
    void GiveUpDescriptor() override {}
    SystemError TakeBack(Directory&, std::string_view) override { return {}; }

    // `volume` is the serial number of the tree's volume, the device of the identities of
    // its directories and entries: one for the whole tree, as a reparse point, which may
    // be another volume's, is never entered.
    static Opened Make(Handle handle, const Hook& hook, std::uint64_t volume) {
        DirectoryIdentity identity;
        if (const SystemError error = IdentityByHandle(handle.Get(), identity))
            return {nullptr, error};
        identity.device = volume;
        return {std::make_unique<Win32Directory>(std::move(handle), hook, identity), {}};
    }

  private:
    mutable Handle directory_;  // renewed by the parent's StillHolds
    const Hook& hook_;
    DirectoryIdentity identity_;
};

}  // namespace

Opened Win32FileSystem::Open(const std::string& path) {
    // The full path, so that "X:" is the drive's own current directory, as entering it
    // would make current, and no longer means something else once another is current.
    Handle handle;
    if (const SystemError error = OpenDirectoryByPath(FullPath(WideFromUtf8(path)), handle))
        return {nullptr, error};
    // A volume that cannot say its serial number gives 0, as the undo's look then gives.
    std::uint64_t volume = 0;
    VolumeSerialByHandle(handle.Get(), volume);
    return Win32Directory::Make(std::move(handle), beforeOpeningSubdirectory, volume);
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
