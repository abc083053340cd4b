#include "PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "InOutError.h"

namespace kalvix {
namespace {

EntryKind KindOfLink(int directoryFd, const char* name) {
    struct stat target;
    if (fstatat(directoryFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode))
        return EntryKind::LinkToDirectory;
    return EntryKind::OtherLink;
}

EntryKind KindOf(int directoryFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return EntryKind::Directory;
        case DT_LNK:
            return KindOfLink(directoryFd, entry.d_name);
        case DT_UNKNOWN:
            break;
        default:
            return EntryKind::File;
    }
    struct stat st;
    if (fstatat(directoryFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::File;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Directory;
    if (S_ISLNK(st.st_mode))
        return KindOfLink(directoryFd, entry.d_name);
    return EntryKind::File;
}

// The listed directory, kept open as it was read.
class OpenDirectory final : public DirectoryHandle {
public:
    OpenDirectory(DIR* dir, std::shared_ptr<int> openCount)
        : dir_(dir), openCount_(std::move(openCount)) {
        ++*openCount_;
    }
    ~OpenDirectory() override {
        closedir(dir_);
        --*openCount_;
    }
    int Fd() const { return dirfd(dir_); }

private:
    DIR* dir_;
    std::shared_ptr<int> openCount_;
};

// For file systems that refuse RENAME_NOREPLACE. The new name is taken atomically first,
// so that nothing that appears under it meanwhile is replaced: a file gets it as a hard
// link and then loses its old name; an entry without hard links is renamed over an empty
// placeholder of its own kind, made under the new name and so owned by this rename.
bool RenameWithoutNoReplace(int directoryFd, const char* from, const char* to) {
    struct stat st;
    if (fstatat(directoryFd, from, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool directory = S_ISDIR(st.st_mode);
    if (!directory) {
        if (linkat(directoryFd, from, directoryFd, to, 0) == 0) {
            if (unlinkat(directoryFd, from, 0) == 0)
                return true;
            unlinkat(directoryFd, to, 0);
            return false;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            return false;
    }
    if (directory) {
        if (mkdirat(directoryFd, to, 0700) != 0)
            return false;
    } else {
        const int placeholder =
            openat(directoryFd, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (placeholder < 0)
            return false;
        close(placeholder);
    }
    if (renameat(directoryFd, from, directoryFd, to) == 0)
        return true;
    unlinkat(directoryFd, to, directory ? AT_REMOVEDIR : 0);
    return false;
}

// The last component of a path: the name within its directory.
const char* NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

int PosixFileSystem::MakeCurrent(const std::string& directory) {
    if (chdir(directory.c_str()) == 0)
        return 0;
    return SystemErrorCodeFromErrno(errno);
}

void PosixFileSystem::List(const std::string& directory, Listing& out) {
    out.Clear();
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return;
    const int fd = dirfd(dir);
    // readdir returns null at the end and on an error alike; both end the listing.
    while (const dirent* entry = readdir(dir))
        out.Add(entry->d_name, KindOf(fd, *entry));
    if (*openDirectories_ < kMaxOpenDirectories)
        out.SetHandle(std::make_unique<OpenDirectory>(dir, openDirectories_));
    else
        closedir(dir);
}

bool PosixFileSystem::Rename(const Listing& listing, const std::string& from,
                             const std::string& to) {
    const auto* open = dynamic_cast<const OpenDirectory*>(listing.Handle());
    const int fd = open ? open->Fd() : AT_FDCWD;
    const char* source = open ? NameOf(from) : from.c_str();
    const char* target = open ? NameOf(to) : to.c_str();
    if (renameat2(fd, source, fd, target, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    return RenameWithoutNoReplace(fd, source, target);
}

}  // namespace kalvix
