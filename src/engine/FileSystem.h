// The program's only way to the operating system's files: a directory, opened once, that
// is listed, renamed in and left through its own handle (a descriptor on Linux), and what
// the start and the directory list need (the current directory, whether a path is a
// directory, the volumes). A directory stays the same directory for as long as it is
// open, whatever happens to its path meanwhile.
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

// What the walk asked of the system when it failed.
enum class Operation : std::uint8_t {
    Enter,   // open a directory and enter it
    List,    // read a directory's entries
    Rename,  // give an entry its new name
};

// A failure with what it happened to, as the line that reports it needs it.
struct FileError {
    Operation operation = Operation::Enter;
    std::string path;  // as the walk writes it: the directory, or the entry renamed
    SystemError error;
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
    // The entry's inode as the listing gave it, on the directory's device; 0 when unknown.
    std::uint64_t inode = 0;

    bool CountsAsDirectory() const {
        return kind == EntryKind::Directory || kind == EntryKind::LinkToDirectory;
    }
};

// The entries of one directory, read whole, in the file system's own order. Names are
// packed into one buffer so that a directory of 100,000 entries costs a few megabytes.
class Listing {
  public:
    void Clear();
    void Add(std::string_view name, EntryKind kind, bool hidden, std::uint64_t inode = 0);
    std::size_t Size() const { return kinds_.size(); }
    bool Empty() const { return kinds_.empty(); }
    // Inline: the walk asks for each entry several times.
    DirectoryEntry operator[](std::size_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
        return {std::string_view(names_).substr(begin, ends_[index] - begin), kinds_[index],
                hidden_[index], inodes_[index]};
    }

  private:
    std::string names_;
    std::vector<std::uint32_t> ends_;
    std::vector<EntryKind> kinds_;
    std::vector<bool> hidden_;
    std::vector<std::uint64_t> inodes_;
};

// Which file an entry is, whatever its name.
struct EntryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const EntryIdentity&) const = default;
};

// Which directory a directory is, whatever its path: the same directory met twice (a bind
// mount) has the same one.
struct DirectoryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const DirectoryIdentity&) const = default;
    auto operator<=>(const DirectoryIdentity&) const = default;
};

class Directory;

// What opening a directory gave: the directory, or the error, or neither when the entry
// is not to be entered (a symbolic link, or a directory that holds the tree itself).
struct Opened {
    std::unique_ptr<Directory> directory;
    SystemError error;
};

// An open directory. It shares nothing with another open directory but what never changes
// (the directories that hold its tree), so that a thread may use it while others use
// theirs, and it may be handed from one thread to another; one thread uses it at a time.
class Directory {
  public:
    virtual ~Directory() = default;

    // Fills `out` with every entry, "." and ".." included where the file system lists
    // them. An error means the directory could not be read whole; the entries read
    // before it are kept.
    virtual SystemError List(Listing& out) = 0;
    // Renames the entry `from` to `to`, both names in this directory, never replacing
    // an existing entry. `kind` is the entry's as its listing gave it.
    virtual SystemError Rename(std::string_view from, std::string_view to, EntryKind kind) = 0;
    // Opens the subdirectory `name` without following a symbolic link; neither directory
    // nor error for a link, or for a directory that is the tree's top or holds it.
    virtual Opened OpenSubdirectory(std::string_view name) = 0;
    // True when the entry `name` is still `child`, a subdirectory opened before, and no link.
    virtual bool StillHolds(std::string_view name, const Directory& child) = 0;
    // No error when the directory may be entered: searched, as making it current asks.
    virtual SystemError CheckEnterable() = 0;
    // Makes this directory the process's current directory.
    virtual SystemError MakeCurrent() = 0;
    virtual DirectoryIdentity Identity() const = 0;
    // True when it is on a file system whose calls wait on another machine or process (NFS,
    // SMB, FUSE, 9p): there a walk gains from more threads than the cores.
    virtual bool Remote() = 0;
    // Which file the entry `name` is, not following a link, for a journal of the run.
    // Not supported by default.
    virtual SystemError IdentifyEntry(std::string_view name, EntryIdentity& out);
    // What the system can be known to refuse of a rename of the entry `name` here (a
    // read-only file system, no permission), for a dry run; nothing by default.
    virtual SystemError ForeseeRename(std::string_view /*name*/) { return {}; }
    // Closes its descriptor, so that a walk past its budget holds only some directories;
    // TakeBack gets it back. Nothing else may be asked of it meanwhile.
    virtual void GiveUpDescriptor() = 0;
    // Opens this directory again as `name` in `from`: ".." in an open subdirectory, or its
    // own name in the directory it is in, checked to be the same directory. `from` is a
    // directory of the same file system.
    virtual SystemError TakeBack(Directory& from, std::string_view name) = 0;
};

// A directory that passes every call on to another, for a file system that changes some of
// what a directory does. Its subdirectories are wrapped as it is.
class WrappedDirectory : public Directory {
  public:
    explicit WrappedDirectory(std::unique_ptr<Directory> inner) : inner_(std::move(inner)) {}

    SystemError List(Listing& out) override { return inner_->List(out); }
    SystemError Rename(std::string_view from, std::string_view to, EntryKind kind) override {
        return inner_->Rename(from, to, kind);
    }
    Opened OpenSubdirectory(std::string_view name) override {
        Opened opened = inner_->OpenSubdirectory(name);
        if (opened.directory)
            opened.directory = Wrap(std::move(opened.directory));
        return opened;
    }
    // `child` is wrapped as this one is, as every directory of its tree.
    bool StillHolds(std::string_view name, const Directory& child) override {
        return inner_->StillHolds(name, *static_cast<const WrappedDirectory&>(child).inner_);
    }
    SystemError CheckEnterable() override { return inner_->CheckEnterable(); }
    SystemError MakeCurrent() override { return inner_->MakeCurrent(); }
    DirectoryIdentity Identity() const override { return inner_->Identity(); }
    bool Remote() override { return inner_->Remote(); }
    SystemError IdentifyEntry(std::string_view name, EntryIdentity& out) override {
        return inner_->IdentifyEntry(name, out);
    }
    SystemError ForeseeRename(std::string_view name) override {
        return inner_->ForeseeRename(name);
    }
    void GiveUpDescriptor() override { inner_->GiveUpDescriptor(); }
    // `from` is wrapped as this one is, as every directory of its tree.
    SystemError TakeBack(Directory& from, std::string_view name) override {
        return inner_->TakeBack(*static_cast<WrappedDirectory&>(from).inner_, name);
    }

  protected:
    // The wrapper of `inner`, a subdirectory opened through this directory.
    virtual std::unique_ptr<Directory> Wrap(std::unique_ptr<Directory> inner) = 0;
    Directory& Inner() { return *inner_; }

  private:
    std::unique_ptr<Directory> inner_;
};

// A volume the drive selector lists: a mounted file system on Linux, a drive on Windows.
struct Volume {
    std::string rootPath;  // "/", a mount point without a trailing separator, or "C:\"
    std::string name;      // the volume's label or device; may be empty
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens the directory at `path`, absolute or relative to the process's current
    // directory, following symbolic links in it. A directory removed meanwhile is not
    // found, even as ".".
    virtual Opened Open(const std::string& path) = 0;
    // The process's current directory as the system reports it, a full path.
    virtual SystemError CurrentDirectory(std::string& out) = 0;
    // No error when `path` names an existing directory, links followed; otherwise what
    // stops it, "not a directory" (267) for an entry of another kind.
    virtual SystemError FindDirectory(const std::string& path) = 0;
    // The volumes that are mounted and ready, in no particular order.
    virtual std::vector<Volume> Volumes() = 0;

    // How many open directories may hold a descriptor at once: the descriptor budget.
    virtual std::size_t DescriptorBudget() = 0;
    // True when the walk may use its directories on several threads at once.
    virtual bool WalksOnThreads() { return false; }
};

// Opens the directory at `path` and makes it current.
SystemError MakeCurrent(FileSystem& fileSystem, const std::string& path);

}  // namespace kalvix
