// The program's only way to the operating system's files: the three operations the walk
// relies on (make a directory current, list it, rename within it), and what the start
// and the directory list need (the current directory, whether a path is a directory, the
// volumes). A directory is opened once and stays the same directory for as long as it
// is open, whatever happens to its path meanwhile.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalvix {

// A failure as the system reported it. `code`, a Windows system error code, chooses the
// text of an input/output error; `native`, the platform's own number (errno on Linux),
// chooses the reason a report gives.
struct SystemError {
    int code = 0;
    int native = 0;
    bool shortage = false;  // out of descriptors or memory: nothing wrong with the entry

    explicit operator bool() const { return code != 0; }
};

enum class EntryKind : std::uint8_t {
    File,
    Directory,
    LinkToDirectory,  // counts as a directory for renaming, but is never entered
    OtherLink,
};

struct DirectoryEntry {
    std::string_view name;
    EntryKind kind;
    bool hidden;  // a dot name on Linux; the hidden or system attribute on Windows

    bool CountsAsDirectory() const {
        return kind == EntryKind::Directory || kind == EntryKind::LinkToDirectory;
    }
};

// The entries of one directory, read whole, in the file system's own order. Names are
// packed into one buffer so that a directory of 100,000 entries costs a few megabytes.
class Listing {
  public:
    void Clear();
    void Add(std::string_view name, EntryKind kind, bool hidden);
    std::size_t Size() const { return kinds_.size(); }
    bool Empty() const { return kinds_.empty(); }
    DirectoryEntry operator[](std::size_t index) const;

  private:
    std::string names_;
    std::vector<std::uint32_t> ends_;
    std::vector<EntryKind> kinds_;
    std::vector<bool> hidden_;
};

// Which file an entry is, whatever its name.
struct EntryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const EntryIdentity&) const = default;
};

class OpenDirectory;

// What opening a directory gave: the directory, or the error, or neither when the entry
// is not to be entered (a symbolic link, or a directory that holds the tree itself).
struct Opened {
    std::unique_ptr<OpenDirectory> directory;
    SystemError error;
};

class OpenDirectory {
  public:
    virtual ~OpenDirectory() = default;

    // Makes this directory the process's current directory.
    virtual SystemError MakeCurrent() = 0;
    // Fills `out` with every entry, "." and ".." included where the file system lists
    // them. An error means the directory could not be read whole; the entries read
    // before it are kept.
    virtual SystemError List(Listing& out) = 0;
    // Renames the entry `from` to `to`, both names in this directory, never replacing
    // an existing entry.
    virtual SystemError Rename(std::string_view from, std::string_view to) = 0;
    // Opens the subdirectory `name` without following a symbolic link.
    virtual Opened OpenSubdirectory(std::string_view name) = 0;
    // Which file the entry `name` is, not following a link, for a journal of the run.
    // Not supported by default.
    virtual SystemError IdentifyEntry(std::string_view name, EntryIdentity& out);
    // What the system can be known to refuse of a rename of the entry `name` here (a
    // read-only file system, no permission), for a dry run; nothing by default.
    virtual SystemError ForeseeRename(std::string_view /*name*/) { return {}; }
};

// Which directory a directory is, whatever its path: the same directory met twice (a bind
// mount) has the same one.
struct DirectoryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const DirectoryIdentity&) const = default;
    auto operator<=>(const DirectoryIdentity&) const = default;
};

class DetachedDirectory;

// What opening a directory apart gave, as Opened says.
struct DetachedOpened {
    std::unique_ptr<DetachedDirectory> directory;
    SystemError error;
};

// A directory held for a walk of several threads: it shares nothing with any other open
// directory, so that each thread may use its own while the others use theirs, and it may
// be handed from one thread to another. It holds a descriptor of its own while open.
class DetachedDirectory {
  public:
    virtual ~DetachedDirectory() = default;

    // No error when the directory could be made current, as entering it takes; it is not
    // made current, since the threads share one current directory.
    virtual SystemError CheckEnterable() = 0;
    // As OpenDirectory's.
    virtual SystemError List(Listing& out) = 0;
    virtual SystemError Rename(std::string_view from, std::string_view to) = 0;
    // Opens the subdirectory `name` without following a symbolic link; neither directory
    // nor error for a link, or for a directory that holds the tree.
    virtual DetachedOpened OpenSubdirectory(std::string_view name) = 0;
    virtual DirectoryIdentity Identity() const = 0;
    // As OpenDirectory's.
    virtual SystemError IdentifyEntry(std::string_view name, EntryIdentity& out);
    // Closes the descriptor, so that a walk past its budget holds only the innermost
    // directories; TakeBackFrom gets it back.
    virtual void GiveUpDescriptor() = 0;
    // Opens this directory again as the parent of `child`, one of its open subdirectories,
    // checked to be the same directory.
    virtual SystemError TakeBackFrom(DetachedDirectory& child) = 0;
};

// A volume the drive selector lists: a mounted file system on Linux, a drive on Windows.
struct Volume {
    std::string rootPath;  // "/", a mount point without a trailing separator, or "C:\"
    std::string name;      // the volume's label or device; may be empty
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens the directory at the absolute `path`, following symbolic links in it.
    virtual Opened Open(const std::string& path) = 0;
    // The process's current directory as the system reports it, a full path.
    virtual SystemError CurrentDirectory(std::string& out) = 0;
    // No error when `path` names an existing directory, links followed; otherwise what
    // stops it, "not a directory" (267) for an entry of another kind.
    virtual SystemError FindDirectory(const std::string& path) = 0;
    // The volumes that are mounted and ready, in no particular order.
    virtual std::vector<Volume> Volumes() = 0;

    // The directory at the absolute `path` (links followed) opened apart from every other,
    // for a walk of several threads; neither directory nor error where the file system
    // has none to offer.
    virtual DetachedOpened OpenDetached(const std::string& /*path*/) { return {}; }
    // How many directories opened apart may be open at once: the descriptor budget.
    virtual std::size_t DetachedBudget() { return 0; }
};

// Opens the directory at `path` and makes it current.
SystemError MakeCurrent(FileSystem& fileSystem, const std::string& path);

}  // namespace kalvix
