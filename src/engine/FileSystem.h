// The three file system operations the walk relies on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalvix {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

enum class EntryKind : std::uint8_t {
    File,
    Directory,
    LinkToDirectory,  // counts as a directory for renaming, but is never entered
    OtherLink,
};

struct DirectoryEntry {
    std::string_view name;
    EntryKind kind;

    bool CountsAsDirectory() const {
        return kind == EntryKind::Directory || kind == EntryKind::LinkToDirectory;
    }
};

// What a file system may keep of a directory it has listed, to rename within it later
// without looking its path up again.
class DirectoryHandle {
  public:
    virtual ~DirectoryHandle() = default;
};

// The entries of one directory, read whole, in the file system's own order. Names are
// packed into one buffer so that a directory of 100,000 entries costs a few megabytes.
class Listing {
  public:
    void Clear();
    void Add(std::string_view name, EntryKind kind);
    std::size_t Size() const { return kinds_.size(); }
    bool Empty() const { return kinds_.empty(); }
    DirectoryEntry operator[](std::size_t index) const;

    void SetHandle(std::unique_ptr<DirectoryHandle> handle) { handle_ = std::move(handle); }
    const DirectoryHandle* Handle() const { return handle_.get(); }

  private:
    std::string names_;
    std::vector<std::uint32_t> ends_;
    std::vector<EntryKind> kinds_;
    std::unique_ptr<DirectoryHandle> handle_;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Makes `directory` (a path ending in the separator) the process's current
    // directory. Returns 0, or the Windows system error code of the failure.
    virtual int MakeCurrent(const std::string& directory) = 0;

    // Fills `out` with every entry of `directory` (ending in the separator), "." and ".."
    // included where the file system lists them. A directory that cannot be read gives
    // no entry; a listing that fails part way keeps the entries read before.
    virtual void List(const std::string& directory, Listing& out) = 0;

    // Renames the entry at the full path `from` to the full path `to`, both in the
    // directory that `listing` was filled from. Never replaces an existing entry; returns
    // false when nothing changed.
    virtual bool Rename(const Listing& listing, const std::string& from,
                        const std::string& to) = 0;
};

}  // namespace kalvix
