#include "PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "BlockedSignals.h"
#include "PosixErrors.h"
#include "PosixVolumes.h"

namespace kalvix {
namespace {

// Descriptors left to the rest of the program: a listing's, a placeholder's, one more
// while a directory is opened again, and whatever the window opens meanwhile.
constexpr std::size_t kReserve = 16;
constexpr std::size_t kUnlimited = std::size_t{1} << 20;

// A directory is opened for reading, which its listing needs; one that may be searched
// but not read opens by O_PATH, which entering needs no more than chdir does, and then
// fails its listing. A directory opened again only to rename in opens by O_PATH too.
constexpr int kReadFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr std::size_t kListingBuffer = 32 * 1024;

SystemError LastError() {
    return SystemErrorFromErrno(errno);
}

struct Identity {
    dev_t device;
    ino_t inode;

    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    std::size_t operator()(const Identity& identity) const {
        return std::hash<ino_t>()(identity.inode) ^ (std::hash<dev_t>()(identity.device) << 1);
    }
};

std::optional<Identity> IdentityOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

std::size_t DescriptorsInUse() {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return kReserve;
    std::size_t count = 0;
    while (const dirent* entry = readdir(fds))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(fds);
    return count > 0 ? count - 1 : 0;  // less the one that read them
}

std::size_t BudgetFromLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnlimited;
    const std::size_t allowed = std::min<rlim_t>(limit.rlim_cur, kUnlimited);
    const std::size_t taken = DescriptorsInUse() + kReserve;
    return allowed > taken ? allowed - taken : 1;
}

EntryKind KindOfLink(int directoryFd, const char* name) {
    struct stat target;
    if (fstatat(directoryFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode))
        return EntryKind::LinkToDirectory;
    return EntryKind::OtherLink;
}

EntryKind KindOf(int directoryFd, unsigned char type, const char* name) {
    switch (type) {
        case DT_DIR:
            return EntryKind::Directory;
        case DT_LNK:
            return KindOfLink(directoryFd, name);
        case DT_UNKNOWN:
            break;
        default:
            return EntryKind::File;
    }
    struct stat st;
    if (fstatat(directoryFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::File;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Directory;
    if (S_ISLNK(st.st_mode))
        return KindOfLink(directoryFd, name);
    return EntryKind::File;
}

// Reads every entry of the directory open for reading at `fd`, from its start. This is
// what readdir does, through the descriptor the directory is held by: a stream of its
// own (fdopendir) would want a copy of it and three more system calls a directory.
SystemError ReadEntries(int fd, Listing& out) {
    alignas(dirent64) char buffer[kListingBuffer];
    for (;;) {
        const ssize_t read = getdents64(fd, buffer, sizeof buffer);
        if (read == 0)
            return {};
        if (read < 0)
            return LastError();
        for (ssize_t at = 0; at < read;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            // Linux has no hidden attribute; a dot name is what its tools hide.
            out.Add(entry->d_name, KindOf(fd, entry->d_type, entry->d_name),
                    entry->d_name[0] == '.', entry->d_ino);
            at += entry->d_reclen;
        }
    }
}

// Opens the directory `name` in `directoryFd` (or at the path `name`) for entering:
// for reading where it may be read. `flags` adds O_NOFOLLOW or nothing.
int OpenToEnter(int directoryFd, const char* name, int flags, bool& readable) {
    readable = true;
    const int fd = openat(directoryFd, name, kReadFlags | flags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    readable = false;
    return openat(directoryFd, name, kPathFlags | flags);
}

bool RefusesNoReplace(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// For file systems that refuse RENAME_NOREPLACE. The new name is taken atomically first,
// so that nothing that appears under it meanwhile is replaced: a file gets it as a hard
// link and then loses its old name; an entry without hard links is renamed over an empty
// placeholder of its own kind, made under the new name and so owned by this rename.
// Between the new name's creation and the old one's end a signal would leave both names,
// or the placeholder, behind: signals wait until the steps are done. Only SIGKILL, a crash
// or a power cut can still fall between two of them.
SystemError RenameWithoutNoReplace(int fd, const char* from, const char* to) {
    struct stat st;
    if (fstatat(fd, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return LastError();
    const bool directory = S_ISDIR(st.st_mode);
    const BlockedSignals deferred;
    if (!directory) {
        if (linkat(fd, from, fd, to, 0) == 0) {
            if (unlinkat(fd, from, 0) == 0)
                return {};
            const SystemError error = LastError();
            unlinkat(fd, to, 0);
            return error;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            return LastError();
    }
    int placeholder = -1;
    if (directory)
        placeholder = mkdirat(fd, to, 0700);
    else
        placeholder = openat(fd, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (placeholder < 0)
        return LastError();
    const bool renamed = renameat(fd, from, fd, to) == 0;
    const SystemError error = renamed ? SystemError{} : LastError();
    if (!directory)
        close(placeholder);
    if (!renamed)
        unlinkat(fd, to, directory ? AT_REMOVEDIR : 0);
    return error;
}

// Renames `from` to `to` in `fd` without replacing anything; `fromBuffer` and `toBuffer`
// hold the names as C strings, kept for the next rename.
SystemError RenameIn(int fd, std::string_view from, std::string_view to, std::string& fromBuffer,
                     std::string& toBuffer) {
    fromBuffer.assign(from);
    toBuffer.assign(to);
    if (renameat2(fd, fromBuffer.c_str(), fd, toBuffer.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (!RefusesNoReplace(errno))
        return LastError();
    return RenameWithoutNoReplace(fd, fromBuffer.c_str(), toBuffer.c_str());
}

SystemError IdentifyIn(int fd, std::string_view name, std::string& buffer, EntryIdentity& out) {
    buffer.assign(name);
    struct stat st;
    if (fstatat(fd, buffer.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return LastError();
    out = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return {};
}

// What a rename in the directory at `fd` would be refused for whatever the entry: a
// read-only file system, or a directory this user may not write or search. The kernel
// checks them in that order.
SystemError ForeseeInDirectory(int fd) {
    struct statvfs volume;
    if (fstatvfs(fd, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0)
        return SystemErrorFromErrno(EROFS);
    if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return LastError();
    return {};
}

// True when a rename in the sticky directory at `fd` needs this user to own the entry:
// in a sticky directory only the owner of the entry or of the directory, or root, may.
bool StickyForOthers(int fd) {
    struct stat directory;
    const uid_t user = geteuid();
    return user != 0 && fstat(fd, &directory) == 0 && (directory.st_mode & S_ISVTX) != 0 &&
           directory.st_uid != user;
}

SystemError ForeseeSticky(int fd, std::string_view name, std::string& buffer) {
    buffer.assign(name);
    struct stat entry;
    if (fstatat(fd, buffer.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && entry.st_uid != geteuid())
        return SystemErrorFromErrno(EPERM);
    return {};
}

// Opens the subdirectory `name` of `fd` to enter it, never through a link. Returns the
// descriptor, or -1 with `error` set, or -1 without an error for a link.
int OpenChild(int fd, const std::string& name, bool& readable, SystemError& error) {
    const int child = OpenToEnter(fd, name.c_str(), O_NOFOLLOW, readable);
    if (child >= 0)
        return child;
    error = LastError();
    // A link by now, which O_NOFOLLOW refuses: not entered, as no link is.
    struct stat st;
    if ((error.native == ELOOP || error.native == ENOTDIR) &&
        fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        error = {};
    return -1;
}

// Lists the directory at `fd`, open for reading when `readable`, else by O_PATH.
SystemError ListAt(int fd, bool readable, Listing& out) {
    out.Clear();
    if (readable)
        return ReadEntries(fd, out);
    const int readableFd = openat(fd, ".", kReadFlags);
    if (readableFd < 0)
        return LastError();
    const SystemError error = ReadEntries(readableFd, out);
    close(readableFd);
    return error;
}

// The directories above the one at `fd`, up to the root.
std::unordered_set<Identity, IdentityHash> AncestorsOf(int fd, Identity identity) {
    std::unordered_set<Identity, IdentityHash> ancestors;
    bool own = false;
    for (std::optional<Identity> last = identity; fd >= 0;) {
        const int up = openat(fd, "..", kPathFlags);
        if (own)
            close(fd);
        fd = up;
        own = true;
        const std::optional<Identity> next = up >= 0 ? IdentityOf(up) : std::nullopt;
        if (!next || next == last)
            break;
        ancestors.insert(*next);
        last = next;
    }
    if (own && fd >= 0)
        close(fd);
    return ancestors;
}

// What the directories of one tree share: its top, and the directories that hold the top,
// found when the top opens its first subdirectory and never changed after. A directory
// that is one of them is never entered again (a bind mount of the tree inside itself).
class Tree {
  public:
    explicit Tree(Identity top) : top_(top) {}

    // Called by the top, open at `fd`, before it opens a subdirectory.
    void FindHolders(int fd) {
        std::call_once(found_, [&] { holders_ = AncestorsOf(fd, top_); });
    }
    bool Holds(Identity identity) const { return identity == top_ || holders_.contains(identity); }

  private:
    Identity top_;
    std::once_flag found_;
    std::unordered_set<Identity, IdentityHash> holders_;
};

// Named apart from the member function below, which would hide it.
using FileIdentity = Identity;

class PosixDirectory final : public Directory {
  public:
    // Takes over `fd`; the top of its tree when `top`.
    PosixDirectory(std::shared_ptr<Tree> tree, bool top, int fd, bool readable,
                   FileIdentity identity)
        : tree_(std::move(tree)), top_(top), fd_(fd), readable_(readable), identity_(identity) {}

    ~PosixDirectory() override {
        if (fd_ >= 0)
            close(fd_);
    }

    SystemError List(Listing& out) override {
        if (fd_ < 0)
            return SystemErrorFromErrno(EBADF);
        // A descriptor read once reads from its start again only after a seek.
        const bool readable = readable_ && (!read_ || lseek(fd_, 0, SEEK_SET) == 0);
        read_ = read_ || readable;
        return ListAt(fd_, readable, out);
    }

    SystemError Rename(std::string_view from, std::string_view to) override {
        if (fd_ < 0)
            return SystemErrorFromErrno(EBADF);
        return RenameIn(fd_, from, to, from_, to_);
    }

    SystemError IdentifyEntry(std::string_view name, EntryIdentity& out) override {
        if (fd_ < 0)
            return SystemErrorFromErrno(EBADF);
        return IdentifyIn(fd_, name, from_, out);
    }

    // What is known of the directory is found at its first rename.
    SystemError ForeseeRename(std::string_view name) override {
        if (fd_ < 0)
            return SystemErrorFromErrno(EBADF);
        if (!foreseen_) {
            foreseen_ = ForeseeInDirectory(fd_);
            sticky_ = StickyForOthers(fd_);
        }
        if (*foreseen_ || !sticky_)
            return *foreseen_;
        return ForeseeSticky(fd_, name, from_);
    }

    Opened OpenSubdirectory(std::string_view name) override {
        if (fd_ < 0)
            return {nullptr, SystemErrorFromErrno(EBADF)};
        if (top_)
            tree_->FindHolders(fd_);
        name_.assign(name);
        bool readable = false;
        SystemError error;
        const int child = OpenChild(fd_, name_, readable, error);
        if (child < 0)
            return {nullptr, error};
        const std::optional<FileIdentity> identity = IdentityOf(child);
        if (!identity || tree_->Holds(*identity)) {
            error = identity ? SystemError{} : LastError();
            close(child);
            return {nullptr, error};
        }
        return {std::make_unique<PosixDirectory>(tree_, false, child, readable, *identity), {}};
    }

    SystemError CheckEnterable() override {
        // What fchdir asks of a directory, searching it, is what resolving "." in it asks;
        // a stat of it takes no descriptor, which a walk short of them may not have.
        if (fd_ < 0)
            return SystemErrorFromErrno(EBADF);
        struct stat st;
        return fstatat(fd_, ".", &st, 0) == 0 ? SystemError{} : LastError();
    }

    SystemError MakeCurrent() override {
        if (fd_ < 0)
            return SystemErrorFromErrno(EBADF);
        return fchdir(fd_) == 0 ? SystemError{} : LastError();
    }

    DirectoryIdentity Identity() const override {
        return {static_cast<std::uint64_t>(identity_.device),
                static_cast<std::uint64_t>(identity_.inode)};
    }

    void GiveUpDescriptor() override {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

    SystemError TakeBack(Directory& from, std::string_view name) override {
        const int fromFd = static_cast<PosixDirectory&>(from).fd_;
        if (fromFd < 0)
            return SystemErrorFromErrno(EBADF);
        name_.assign(name);
        const int fd = openat(fromFd, name_.c_str(), kPathFlags | O_NOFOLLOW);
        if (fd < 0)
            return LastError();
        if (IdentityOf(fd) != identity_) {
            close(fd);
            return SystemErrorFromErrno(ENOENT);  // moved away meanwhile
        }
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
        readable_ = false;
        return {};
    }

  private:
    std::shared_ptr<Tree> tree_;
    bool top_;
    int fd_;
    bool readable_;      // open for reading, not by O_PATH
    bool read_ = false;  // listed through fd_ before
    FileIdentity identity_;
    std::string name_, from_, to_;         // names as C strings, kept for the next one
    std::optional<SystemError> foreseen_;  // what a dry run knows every rename here meets
    bool sticky_ = false;                  // and whether each entry's owner counts too
};

}  // namespace

Opened PosixFileSystem::Open(const std::string& path) {
    bool readable = false;
    const int fd = OpenToEnter(AT_FDCWD, path.c_str(), 0, readable);
    if (fd < 0)
        return {nullptr, LastError()};
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || st.st_nlink == 0) {
        // A directory removed while open, as a working directory can be, holds nothing
        // and can hold nothing: it is no longer there.
        const SystemError error = known ? SystemErrorFromErrno(ENOENT) : LastError();
        close(fd);
        return {nullptr, error};
    }
    const Identity identity{st.st_dev, st.st_ino};
    return {std::make_unique<PosixDirectory>(std::make_shared<Tree>(identity), true, fd, readable,
                                             identity),
            {}};
}

SystemError PosixFileSystem::CurrentDirectory(std::string& out) {
    // The C library's own buffer, as long as the path is.
    const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
    if (!path)
        return LastError();
    out = path.get();
    return {};
}

SystemError PosixFileSystem::FindDirectory(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return LastError();
    return S_ISDIR(st.st_mode) ? SystemError{} : SystemErrorFromErrno(ENOTDIR);
}

std::vector<Volume> PosixFileSystem::Volumes() {
    return MountedVolumes();
}

std::size_t PosixFileSystem::DescriptorBudget() {
    return fixed_ ? std::max<std::size_t>(*fixed_, 1) : BudgetFromLimit();
}

SystemError RenameWithoutReplacing(int directoryFd, std::string_view from, std::string_view to) {
    std::string fromBuffer, toBuffer;
    return RenameIn(directoryFd, from, to, fromBuffer, toBuffer);
}

}  // namespace kalvix
