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
                    entry->d_name[0] == '.');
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

// Named apart from the member function below, which would hide it.
using FileIdentity = Identity;

// A directory of a walk of several threads. All it shares with the others of its tree is
// what never changes: the directories that hold the tree.
class PosixDetachedDirectory final : public DetachedDirectory {
  public:
    using Holders = std::unordered_set<FileIdentity, IdentityHash>;

    PosixDetachedDirectory(std::shared_ptr<const Holders> holders, int fd, bool readable,
                           FileIdentity identity)
        : holders_(std::move(holders)), fd_(fd), readable_(readable), identity_(identity) {}

    ~PosixDetachedDirectory() override {
        if (fd_ >= 0)
            close(fd_);
    }

    SystemError CheckEnterable() override {
        // What fchdir asks of a directory, searching it, is what resolving "." in it asks.
        const int fd = openat(fd_, ".", kPathFlags);
        if (fd < 0)
            return LastError();
        close(fd);
        return {};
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

    DetachedOpened OpenSubdirectory(std::string_view name) override {
        if (fd_ < 0)
            return {nullptr, SystemErrorFromErrno(EBADF)};
        name_.assign(name);
        bool readable = false;
        SystemError error;
        const int child = OpenChild(fd_, name_, readable, error);
        if (child < 0)
            return {nullptr, error};
        const std::optional<FileIdentity> identity = IdentityOf(child);
        if (!identity || holders_->contains(*identity)) {
            error = identity ? SystemError{} : LastError();
            close(child);
            return {nullptr, error};
        }
        return {std::make_unique<PosixDetachedDirectory>(holders_, child, readable, *identity), {}};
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

    SystemError TakeBackFrom(DetachedDirectory& child) override {
        const int childFd = static_cast<PosixDetachedDirectory&>(child).fd_;
        const int fd = childFd >= 0 ? openat(childFd, "..", kPathFlags) : -1;
        if (fd < 0)
            return childFd >= 0 ? LastError() : SystemErrorFromErrno(EBADF);
        if (IdentityOf(fd) != identity_) {
            close(fd);
            return SystemErrorFromErrno(ENOENT);  // moved away meanwhile
        }
        fd_ = fd;
        readable_ = false;
        return {};
    }

  private:
    std::shared_ptr<const Holders> holders_;
    int fd_;
    bool readable_;
    bool read_ = false;
    FileIdentity identity_;
    std::string name_, from_, to_;  // names as C strings, kept for the next one
};

}  // namespace

class PosixDirectory;

// The open directories in the order they were opened (outermost first, as a walk opens
// them), and how many of them may hold a descriptor. Those that gave theirs up come
// first: a walk gives up the outermost and takes back each one as it comes back to it.
class DescriptorBudget {
  public:
    explicit DescriptorBudget(std::optional<std::size_t> fixed) : fixed_(fixed) {}

    // Returns the directory's place in the order.
    std::size_t Opened(PosixDirectory& directory);
    void Closed(std::size_t place);
    void DescriptorTaken(std::size_t place) {
        ++held_;
        firstHeld_ = std::min(firstHeld_, place);
    }
    void DescriptorGiven() { --held_; }

  private:
    void Renumber();

    std::optional<std::size_t> fixed_;
    std::size_t limit_ = 1;
    std::size_t held_ = 0;
    std::size_t firstHeld_ = 0;  // every directory before it has given up its descriptor
    std::vector<PosixDirectory*> open_;
};

class PosixDirectory final : public OpenDirectory {
  public:
    // Takes over `fd`. `name` is the name within `parent`, or the path of a directory
    // opened by its path.
    PosixDirectory(std::shared_ptr<DescriptorBudget> budget, PosixDirectory* parent,
                   std::string name, int fd, bool readable, Identity identity)
        : budget_(std::move(budget)),
          parent_(parent),
          name_(std::move(name)),
          fd_(fd),
          readable_(readable),
          identity_(identity) {
        if (parent_ != nullptr)
            ++parent_->children_;
        top_ = parent_ != nullptr ? parent_->top_ : this;
        top_->walked_.insert(identity_);
        place_ = budget_->Opened(*this);
    }

    ~PosixDirectory() override {
        if (parent_ != nullptr) {
            --parent_->children_;
            // The only moment the parent can be found again in one step: "..".
            if (parent_->fd_ < 0 && fd_ >= 0)
                parent_->TakeBack(openat(fd_, "..", kPathFlags));
        }
        if (fd_ >= 0) {
            close(fd_);
            budget_->DescriptorGiven();
        }
        top_->walked_.erase(top_->walked_.find(identity_));
        budget_->Closed(place_);
    }

    SystemError MakeCurrent() override {
        SystemError error;
        const int fd = Fd(error);
        if (fd < 0)
            return error;
        return fchdir(fd) == 0 ? SystemError{} : LastError();
    }

    SystemError List(Listing& out) override {
        out.Clear();
        SystemError error;
        const int fd = Fd(error);
        if (fd < 0)
            return error;
        // A descriptor read once reads from its start again only after a seek.
        const bool readable = readable_ && (!read_ || lseek(fd, 0, SEEK_SET) == 0);
        read_ = read_ || readable;
        return ListAt(fd, readable, out);
    }

    SystemError Rename(std::string_view from, std::string_view to) override {
        SystemError error;
        const int fd = Fd(error);
        if (fd < 0)
            return error;
        return RenameIn(fd, from, to, from_, to_);
    }

    SystemError IdentifyEntry(std::string_view name, EntryIdentity& out) override {
        SystemError error;
        const int fd = Fd(error);
        if (fd < 0)
            return error;
        return IdentifyIn(fd, name, from_, out);
    }

    // What is known of the directory is found at its first rename.
    SystemError ForeseeRename(std::string_view name) override {
        SystemError error;
        const int fd = Fd(error);
        if (fd < 0)
            return error;
        if (!foreseen_) {
            foreseen_ = ForeseeInDirectory(fd);
            sticky_ = StickyForOthers(fd);
        }
        if (*foreseen_ || !sticky_)
            return *foreseen_;
        return ForeseeSticky(fd, name, from_);
    }

    Opened OpenSubdirectory(std::string_view name) override {
        SystemError error;
        const int fd = Fd(error);
        if (fd < 0)
            return {nullptr, error};
        std::string childName(name);
        bool readable = false;
        const int child = OpenChild(fd, childName, readable, error);
        if (child < 0)
            return {nullptr, error};
        const std::optional<Identity> identity = IdentityOf(child);
        if (!identity || HoldsTheTree(*identity)) {
            error = identity ? SystemError{} : LastError();
            close(child);
            return {nullptr, error};
        }
        return {std::make_unique<PosixDirectory>(budget_, this, std::move(childName), child,
                                                 readable, *identity),
                {}};
    }

    bool HoldsDescriptor() const { return fd_ >= 0; }
    void MovePlace(std::size_t place) { place_ = place; }

    // Gives up the descriptor to stay within the budget; only a directory with open
    // subdirectories can, since coming back from one finds it again.
    bool GiveUpDescriptor() {
        if (fd_ < 0 || children_ == 0)
            return false;
        close(fd_);
        fd_ = -1;
        budget_->DescriptorGiven();
        return true;
    }

  private:
    // The descriptor, opened again if it was given up.
    int Fd(SystemError& error) {
        if (fd_ < 0 && !lost_)
            FindAgain();
        if (fd_ < 0)
            error = lost_;
        return fd_;
    }

    // Keeps `fd` when it is this directory; true when it was.
    bool TakeBack(int fd) {
        if (fd < 0)
            return false;
        if (IdentityOf(fd) != identity_) {
            close(fd);
            return false;
        }
        fd_ = fd;
        readable_ = false;
        budget_->DescriptorTaken(place_);
        return true;
    }

    // Opens this directory again from the nearest enclosing one that holds a descriptor,
    // name by name, each checked to be the directory that was there.
    void FindAgain() {
        std::vector<PosixDirectory*> chain;
        PosixDirectory* base = this;
        for (; base != nullptr && base->fd_ < 0; base = base->parent_)
            chain.push_back(base);
        int fd = base != nullptr ? base->fd_ : AT_FDCWD;
        bool own = false;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            PosixDirectory& step = **it;
            const int flags = kPathFlags | (step.parent_ != nullptr ? O_NOFOLLOW : 0);
            const int next = openat(fd, step.name_.c_str(), flags);
            const int openError = errno;
            if (own)
                close(fd);
            if (next < 0) {
                lost_ = SystemErrorFromErrno(openError);
                return;
            }
            if (IdentityOf(next) != step.identity_) {
                close(next);
                lost_ = SystemErrorFromErrno(ENOENT);
                return;
            }
            fd = next;
            own = true;
        }
        fd_ = fd;
        readable_ = false;
        budget_->DescriptorTaken(place_);
    }

    // True when `identity` is one of the directories being walked, or one that holds the
    // first of them: a bind mount of the tree inside itself, entered again, would lead
    // through the tree again and above it out of it.
    bool HoldsTheTree(Identity identity) {
        if (top_->walked_.contains(identity))
            return true;
        if (!top_->ancestors_) {
            SystemError ignored;
            const int fd = top_->Fd(ignored);
            top_->ancestors_ = fd >= 0 ? AncestorsOf(fd, top_->identity_)
                                       : std::unordered_set<Identity, IdentityHash>();
        }
        return top_->ancestors_->contains(identity);
    }

    std::shared_ptr<DescriptorBudget> budget_;
    PosixDirectory* parent_;
    std::string name_;
    int fd_;
    bool readable_;          // open for reading, not by O_PATH
    bool read_ = false;      // listed through fd_ before
    std::string from_, to_;  // the names of a rename as C strings, kept for the next one
    Identity identity_;
    std::size_t children_ = 0;
    std::size_t place_ = 0;                // in the budget's order
    PosixDirectory* top_ = nullptr;        // the outermost of the open directories it is in
    SystemError lost_;                     // why the descriptor could not be had again
    std::optional<SystemError> foreseen_;  // what a dry run knows every rename here meets
    bool sticky_ = false;                  // and whether each entry's owner counts too
    // Of the outermost directory only: the open directories it holds, and the directories
    // that hold it, found when first needed.
    std::unordered_multiset<Identity, IdentityHash> walked_;
    std::optional<std::unordered_set<Identity, IdentityHash>> ancestors_;
};

std::size_t DescriptorBudget::Opened(PosixDirectory& directory) {
    if (open_.empty()) {
        limit_ = fixed_ ? std::max<std::size_t>(*fixed_, 1) : BudgetFromLimit();
        firstHeld_ = 0;
    }
    open_.push_back(&directory);
    ++held_;
    for (; held_ > limit_ && firstHeld_ + 1 < open_.size(); ++firstHeld_)
        if (!open_[firstHeld_]->GiveUpDescriptor() && open_[firstHeld_]->HoldsDescriptor())
            break;  // one without open subdirectories could not be found again
    return open_.size() - 1;
}

void DescriptorBudget::Closed(std::size_t place) {
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(place));
    if (place < open_.size())
        Renumber();  // not the innermost: a rare order, never a walk's
    firstHeld_ = std::min(firstHeld_, open_.size());
}

void DescriptorBudget::Renumber() {
    for (std::size_t i = 0; i < open_.size(); ++i)
        open_[i]->MovePlace(i);
    firstHeld_ = 0;
}

PosixFileSystem::PosixFileSystem() : budget_(std::make_shared<DescriptorBudget>(std::nullopt)) {}

PosixFileSystem::PosixFileSystem(std::size_t descriptors)
    : budget_(std::make_shared<DescriptorBudget>(descriptors)), fixed_(descriptors) {}

namespace {

// The directory at `path` opened to be entered, and what it is; a descriptor below 0 and
// the error when it cannot be.
struct OpenedTop {
    int fd = -1;
    bool readable = false;
    Identity identity{};
    SystemError error;
};

OpenedTop OpenTop(const std::string& path) {
    OpenedTop top;
    top.fd = OpenToEnter(AT_FDCWD, path.c_str(), 0, top.readable);
    if (top.fd < 0) {
        top.error = LastError();
        return top;
    }
    if (const std::optional<Identity> identity = IdentityOf(top.fd)) {
        top.identity = *identity;
        return top;
    }
    top.error = LastError();
    close(top.fd);
    top.fd = -1;
    return top;
}

}  // namespace

Opened PosixFileSystem::Open(const std::string& path) {
    const OpenedTop top = OpenTop(path);
    if (top.fd < 0)
        return {nullptr, top.error};
    return {std::make_unique<PosixDirectory>(budget_, nullptr, path, top.fd, top.readable,
                                             top.identity),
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

DetachedOpened PosixFileSystem::OpenDetached(const std::string& path) {
    const OpenedTop top = OpenTop(path);
    if (top.fd < 0)
        return {nullptr, top.error};
    // A directory that is the tree or holds it is never entered again (a bind mount of
    // the tree inside itself).
    auto holders =
        std::make_shared<PosixDetachedDirectory::Holders>(AncestorsOf(top.fd, top.identity));
    holders->insert(top.identity);
    return {std::make_unique<PosixDetachedDirectory>(std::move(holders), top.fd, top.readable,
                                                     top.identity),
            {}};
}

std::size_t PosixFileSystem::DetachedBudget() {
    return fixed_ ? std::max<std::size_t>(*fixed_, 1) : BudgetFromLimit();
}

SystemError RenameWithoutReplacing(int directoryFd, std::string_view from, std::string_view to) {
    std::string fromBuffer, toBuffer;
    return RenameIn(directoryFd, from, to, fromBuffer, toBuffer);
}

}  // namespace kalvix
