// Directories by handle on Windows: each entry is opened relative to its directory's handle
// without following a reparse point, so that neither the length of a path nor a change to
// one matters once the top directory is open.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "FileSystem.h"

namespace kalvix {

// Owns a handle of the kernel, closed with the object.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(Handle&& other) noexcept : handle_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.Release();
        }
        return *this;
    }

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE Release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void Close();

  private:
    HANDLE handle_ = nullptr;
};

// `path` made absolute against the current directory; as given when the system cannot.
std::wstring FullPath(const std::wstring& path);

// The directory at the absolute `path`, links in it followed, opened to be listed and
// entered; however long the path. ERROR_DIRECTORY for an entry of another kind.
SystemError OpenDirectoryByPath(const std::wstring& path, Handle& out);

// What opening an entry relative to its directory found.
enum class Reached {
    Entry,  // the entry itself
    Link,   // a reparse point, or a link the system followed although told not to
};

// Opens the subdirectory `name` of `directory` to be listed and entered.
SystemError OpenSubdirectoryByHandle(HANDLE directory, std::wstring_view name, Handle& out,
                                     Reached& reached);

// Opens the subdirectory `name` of `directory` as OpenSubdirectoryByHandle does, into `out`
// only when it is, as itself and no link, the directory whose identity is `identity` (its
// file index: it is on the volume of `directory`).
bool OpenSameSubdirectory(HANDLE directory, std::wstring_view name,
                          const DirectoryIdentity& identity, Handle& out);

// Fills `out` with every entry of `directory` in the file system's order, with its file
// index as its inode.
SystemError ListByHandle(HANDLE directory, Listing& out);

// Renames the entry `from` of `directory` to `to`, never replacing an existing entry and
// never renaming what a link points at: a link the system follows when told not to keeps
// its name, with kLinkNotRenamed.
SystemError RenameByHandle(HANDLE directory, std::wstring_view from, std::wstring_view to);

// The error of an entry that is a link the system will not rename as itself (Wine does
// so with a Linux symbolic link): the name of the file cannot be resolved by the system.
inline constexpr unsigned long kLinkNotRenamed = ERROR_CANT_RESOLVE_FILENAME;

// Which file the entry `name` of `directory` is (the volume's serial number and the file's
// index), the entry itself where it is a reparse point, and whether it is a directory;
// ERROR_FILE_NOT_FOUND when there is none. Where the system follows a link although told
// not to, it is what the link reached, which RenameByHandle then never renames.
SystemError IdentifyByHandle(HANDLE directory, std::wstring_view name, EntryIdentity& out,
                             bool& isDirectory);

// The file index alone of what IdentifyByHandle identifies, in fewer calls.
SystemError FileIndexByHandle(HANDLE directory, std::wstring_view name, std::uint64_t& out);

// The serial number of the volume `handle` is open on.
SystemError VolumeSerialByHandle(HANDLE handle, std::uint64_t& out);

// Removes the entry `name` of `directory`, a file's name or an empty directory, never what
// a link points at.
SystemError RemoveByHandle(HANDLE directory, std::wstring_view name);

// Makes `directory` the process's current directory when the system allows a path that
// long; otherwise the current directory stays where it was, and there is no error.
SystemError MakeCurrentByHandle(HANDLE directory);

// Which directory `directory` is among those of its volume.
SystemError IdentityByHandle(HANDLE directory, DirectoryIdentity& out);

// True when `directory` is on a network share, whose calls wait on another machine.
bool IsRemoteByHandle(HANDLE directory);

}  // namespace kalvix
