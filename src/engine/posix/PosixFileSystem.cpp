#include "PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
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
// What the descriptor table is grown to before a walk may hold many (GrowDescriptorTable).
constexpr std::size_t kTableAhead = 8192;

// A directory is opened for reading, which its listing needs; one that may be searched
// but not read opens by O_PATH, which entering needs no more than chdir does, and then
// fails its listing. A directory opened again only to rename in opens by O_PATH too.
constexpr int kReadFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr std::size_t kListingBuffer = 32 * 1024;

// The file systems whose calls wait on a server or a daemon (statfs's f_type): NFS, SMB
// and CIFS, FUSE (sshfs among others), 9p, Ceph, AFS.
constexpr unsigned long kRemoteFileSystems[] = {
    0x6969,      // NFS_SUPER_MAGIC
    0x517B,      // SMB_SUPER_MAGIC
    0xFF534D42,  // CIFS_SUPER_MAGIC
    0xFE534D42,  // SMB2_SUPER_MAGIC
    0x65735546,  // FUSE_SUPER_MAGIC
    0x01021997,  // V9FS_MAGIC
    0x00C36400,  // CEPH_SUPER_MAGIC
    0x5346414F,  // AFS_FS_MAGIC
    0x6B414653,  // AFS_SUPER_MAGIC (kAFS)
};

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

// What the directory open at `fd` is, and whether it may be entered: what fchdir asks of
// it, searching it, is what resolving "." in it asks, so one stat tells both where it may.
bool Examine(int fd, struct stat& st, SystemError& enterable) {
    if (fstatat(fd, ".", &st, 0) == 0) {
        enterable = {};
        return true;
    }
    enterable = LastError();
    return fstat(fd, &st) == 0;
}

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

// Grows the process's descriptor table to `count` while the process has one thread: the
// kernel grows it by doubling, and with threads waits for every processor (an RCU grace
// period) at each step, which costs a walk that holds thousands of directories open more
// than the descriptors save.
void GrowDescriptorTable(std::size_t count) {
    if (count < 64)
        return;  // the table's first size
    const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(count) - 1);
    if (fd >= 0)
        close(fd);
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

bool RefusesHardLinks(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// What the file systems of a tree refused once, by device, so that the rest of the run
// asks no more: a network file system answers each refused call after a round trip.
class Refusals {
  public:
    static constexpr unsigned kNoReplace = 1;  // renameat2's RENAME_NOREPLACE
    static constexpr unsigned kHardLinks = 2;

    unsigned Of(dev_t device) const {
        const std::uint64_t key = Key(device);
        for (std::size_t i = 0; i < kDevices; ++i) {
            const std::uint64_t held = devices_[i].load(std::memory_order_acquire);
            if (held == key)
                return refused_[i].load(std::memory_order_relaxed);
            if (held == 0)
                break;
        }
        return 0;
    }

    // Past the slots it is forgotten, which costs calls, not correctness.
    void Add(dev_t device, unsigned what) {
        const std::uint64_t key = Key(device);
        for (std::size_t i = 0; i < kDevices; ++i) {
            std::uint64_t held = devices_[i].load(std::memory_order_acquire);
            if (held == 0 && devices_[i].compare_exchange_strong(held, key))
                held = key;
            if (held == key) {
                refused_[i].fetch_or(what, std::memory_order_relaxed);
                return;
            }
        }
    }

  private:
    static constexpr std::size_t kDevices = 16;
    static std::uint64_t Key(dev_t device) { return static_cast<std::uint64_t>(device) + 1; }

    std::atomic<std::uint64_t> devices_[kDevices] = {};  // 0 for a free slot
    std::atomic<unsigned> refused_[kDevices] = {};
};

// A rename in two steps, for file systems that refuse RENAME_NOREPLACE. The new name is
// taken atomically first, so that nothing that appears under it meanwhile is replaced: a
// file (or a link) gets it as a hard link and then loses its old name; a directory, or a
// file where hard links are refused, is renamed over an empty placeholder of its own kind,
// made under the new name and so owned by this rename. `directory` is the entry's kind as
// its listing gave it; were it wrong by now, a step fails and nothing is replaced.
//
// Signals wait while the steps are made, so that none falls between them; SIGKILL, a crash
// or a power cut still can, and then leaves one of these, with nothing lost:
// - after the hard link, before the old name's end: the file under both names, one inode;
// - after the placeholder, before the rename over it: the entry under its old name, and an
//   empty placeholder (a directory, or a regular file of mode 0600) under the new one;
// - after a failed second step, before its undoing: the same two states, the new name's
//   link or placeholder not yet removed.
// Once the second step is made, only the new name is left.
SystemError RenameInTwoSteps(int fd, const char* from, const char* to, bool directory,
                             Refusals& refusals, dev_t device) {
    const BlockedSignals deferred;
    const bool linked = !directory && (refusals.Of(device) & Refusals::kHardLinks) == 0;
    if (linked) {
        if (linkat(fd, from, fd, to, 0) == 0) {
            if (unlinkat(fd, from, 0) == 0)
                return {};
            const SystemError error = LastError();
            unlinkat(fd, to, 0);
            return error;
        }
        if (!RefusesHardLinks(errno) && errno != EMLINK)
            return LastError();
    }
    const bool refusedLink = linked && errno != EMLINK;  // EMLINK is the file's own limit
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
    // Only now is it known that the entry was a file the file system would not link.
    if (renamed && refusedLink)
        refusals.Add(device, Refusals::kHardLinks);
    return error;
}

// Renames `from` to `to` in `fd`, on `device`, without replacing anything; `fromBuffer`
// and `toBuffer` hold the names as C strings, kept for the next rename.
SystemError RenameIn(int fd, std::string_view from, std::string_view to, bool directory,
                     Refusals& refusals, dev_t device, std::string& fromBuffer,
                     std::string& toBuffer) {
    fromBuffer.assign(from);
    toBuffer.assign(to);
    if ((refusals.Of(device) & Refusals::kNoReplace) == 0) {
        if (renameat2(fd, fromBuffer.c_str(), fd, toBuffer.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        if (!RefusesNoReplace(errno))
            return LastError();
        refusals.Add(device, Refusals::kNoReplace);
    }
    return RenameInTwoSteps(fd, fromBuffer.c_str(), toBuffer.c_str(), directory, refusals, device);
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

// What the directories of one tree share: what its file systems refused, its top, and the
// directories that hold the top, found when the top opens its first subdirectory and
// never changed after. A directory that is one of them is never entered again (a bind
// mount of the tree inside itself).
class Tree {
  public:
    explicit Tree(Identity top) : top_(top) {}

    // Called by the top, open at `fd`, before it opens a subdirectory.
    void FindHolders(int fd) {
        std::call_once(found_, [&] { holders_ = AncestorsOf(fd, top_); });
    }
    bool Holds(Identity identity) const { return identity == top_ || holders_.contains(identity); }

    Refusals refusals;

  private:
    Identity top_;
    std::once_flag found_;
    std::unordered_set<Identity, IdentityHash> holders_;
};

// Named apart from the member function below, which would hide it.
using FileIdentity = Identity;

class PosixDirectory final : public Directory {
  public:
    // Takes over `fd`; the top of its tree when `top`. `enterable` says whether it may be
    // entered, as Examine found.
    PosixDirectory(std::shared_ptr<Tree> tree, bool top, int fd, bool readable,
                   FileIdentity identity, SystemError enterable)
        : tree_(std::move(tree)),
          top_(top),
          fd_(fd),
          readable_(readable),
          identity_(identity),
          enterable_(enterable) {}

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

    SystemError Rename(std::string_view from, std::string_view to, EntryKind kind) override {
        if (fd_ < 0)
            return SystemErrorFromErrno(EBADF);
        return RenameIn(fd_, from, to, kind == EntryKind::Directory, tree_->refusals,
                        identity_.device, from_, to_);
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
        struct stat st;
        SystemError enterable;
        const bool known = Examine(child, st, enterable);
        const FileIdentity identity{st.st_dev, st.st_ino};
        if (!known || tree_->Holds(identity)) {
            error = known ? SystemError{} : LastError();
            close(child);
            return {nullptr, error};
        }
        return {
            std::make_unique<PosixDirectory>(tree_, false, child, readable, identity, enterable),
            {}};
    }

    bool StillHolds(std::string_view name, const Directory& child) override {
        if (fd_ < 0)
            return false;
        name_.assign(name);
        struct stat st;
        return fstatat(fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
               FileIdentity{st.st_dev, st.st_ino} ==
                   static_cast<const PosixDirectory&>(child).identity_;
    }

    // As it was when the directory was opened.
    SystemError CheckEnterable() override { return enterable_; }

    bool Remote() override {
        struct statfs volume;
        if (fd_ < 0 || fstatfs(fd_, &volume) != 0)
            return false;
        return std::find(std::begin(kRemoteFileSystems), std::end(kRemoteFileSystems),
                         static_cast<unsigned long>(volume.f_type)) != std::end(kRemoteFileSystems);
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
    SystemError enterable_;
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
    SystemError enterable;
    const bool known = Examine(fd, st, enterable);
    if (!known || st.st_nlink == 0) {
        // A directory removed while open, as a working directory can be, holds nothing
        // and can hold nothing: it is no longer there.
        const SystemError error = known ? SystemErrorFromErrno(ENOENT) : LastError();
        close(fd);
        return {nullptr, error};
    }
    const Identity identity{st.st_dev, st.st_ino};
    return {std::make_unique<PosixDirectory>(std::make_shared<Tree>(identity), true, fd, readable,
                                             identity, enterable),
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
    const std::size_t budget = fixed_ ? std::max<std::size_t>(*fixed_, 1) : BudgetFromLimit();
    if (!grown_) {
        GrowDescriptorTable(std::min(budget, kTableAhead));
        grown_ = true;
    }
    return budget;
}

SystemError RenameWithoutReplacing(int directoryFd, std::string_view from, std::string_view to,
                                   bool directory) {
    // What the file system refuses is asked afresh at each rename of an undo, which keeps
    // no tree: one call more where RENAME_NOREPLACE is refused.
    Refusals refusals;
    std::string fromBuffer, toBuffer;
    return RenameIn(directoryFd, from, to, directory, refusals, 0, fromBuffer, toBuffer);
}

}  // namespace kalvix
