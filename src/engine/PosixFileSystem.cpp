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

bool Exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 || errno != ENOENT;
}

// For file systems that refuse RENAME_NOREPLACE. A file gets its new name as a hard link
// first, which fails atomically when the name is taken; a directory (or a file system
// without hard links) is renamed only after a check that the new name is free.
bool RenameWithoutNoReplace(const char* from, const char* to) {
    struct stat st;
    if (lstat(from, &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        if (linkat(AT_FDCWD, from, AT_FDCWD, to, 0) == 0) {
            if (unlink(from) == 0)
                return true;
            unlink(to);
            return false;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)
            return false;
    }
    if (Exists(to))
        return false;
    return renameat(AT_FDCWD, from, AT_FDCWD, to) == 0;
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
    closedir(dir);
}

bool PosixFileSystem::Rename(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    return RenameWithoutNoReplace(from.c_str(), to.c_str());
}

}  // namespace kalvix
