#include "Win32Restore.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "DirectoryHandle.h"
#include "Wide.h"
#include "Win32Errors.h"

namespace kalvix {
namespace {

// True for a name Windows can give an entry. A journal written here holds no other; one
// that does was made elsewhere or edited, and its "a\b" or "a:b" would reach another
// directory or a file's stream.
bool IsEntryName(std::string_view name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    });
}

SystemError InvalidName() {
    return SystemErrorFromCode(ERROR_INVALID_NAME);
}

// The rename is the kernel's own no-replace call, made whole or not at all: no entry is
// ever left under both names or with a placeholder, and nothing is a placeholder here.
class Win32RestoreDirectory final : public RestoreDirectory {
  public:
    explicit Win32RestoreDirectory(Handle handle) : handle_(std::move(handle)) {}

    SystemError Look(std::string_view name, EntryState& out) override {
        out = {};
        if (!IsEntryName(name))
            return InvalidName();
        bool isDirectory = false;
        const SystemError error =
            IdentifyByHandle(handle_.Get(), WideFromUtf8(name), out.identity, isDirectory);
        if (error.code == ERROR_FILE_NOT_FOUND)
            return {};
        if (error)
            return error;
        out.present = true;
        out.directory = isDirectory;
        return {};
    }

    SystemError Rename(std::string_view from, std::string_view to, bool) override {
        if (!IsEntryName(from) || !IsEntryName(to))
            return InvalidName();
        return RenameByHandle(handle_.Get(), WideFromUtf8(from), WideFromUtf8(to));
    }

    SystemError Remove(std::string_view name, bool) override {
        if (!IsEntryName(name))
            return InvalidName();
        return RemoveByHandle(handle_.Get(), WideFromUtf8(name));
    }

    // "." is the directory itself, whose handle is shared.
    std::unique_ptr<RestoreDirectory> OpenSubdirectory(std::string_view name,
                                                       SystemError& error) override {
        error = {};
        if (name == ".") {
            HANDLE copy = nullptr;
            if (!DuplicateHandle(GetCurrentProcess(), handle_.Get(), GetCurrentProcess(), &copy, 0,
                                 FALSE, DUPLICATE_SAME_ACCESS)) {
                error = LastSystemError();
                return nullptr;
            }
            return std::make_unique<Win32RestoreDirectory>(Handle(copy));
        }
        if (!IsEntryName(name)) {
            error = InvalidName();
            return nullptr;
        }
        Handle child;
        Reached reached = Reached::Entry;
        if ((error = OpenSubdirectoryByHandle(handle_.Get(), WideFromUtf8(name), child, reached)))
            return nullptr;
        if (!child) {
            error = SystemErrorFromCode(kLinkNotRenamed);
            return nullptr;
        }
        return std::make_unique<Win32RestoreDirectory>(std::move(child));
    }

  private:
    Handle handle_;
};

}  // namespace

std::unique_ptr<RestoreDirectory> Win32RestoreFileSystem::OpenTop(const std::string& path,
                                                                  SystemError& error) {
    Handle handle;
    if ((error = OpenDirectoryByPath(FullPath(WideFromUtf8(path)), handle)))
        return nullptr;
    return std::make_unique<Win32RestoreDirectory>(std::move(handle));
}

}  // namespace kalvix
