/*
 * Lets an undo look at, rename, remove and enter entries of a tree through directory descriptors
 * instead of paths. OpenTop opens the top by its path, and from there each OpenSubdirectory call
 * opens one name relative to the descriptor it is called on. Each directory object owns its
 * descriptor until it is destroyed and passes failures on as the errno of the call that failed.
 * Renames go through the same routine as the walk's, so they replace nothing either.
 */
#include "PosixRestore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "PosixErrors.h"
#include "PosixFileSystem.h"

namespace kalvix {
namespace {

constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

SystemError LastError() {
    return SystemErrorFromErrno(errno);
}

// True when the directory `name` in `fd` holds nothing but "." and "..".
bool IsEmptyDirectory(int fd, const char* name) {
    const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0)
        return false;
    DIR* listing = fdopendir(child);
    // On success the stream owns `child` and closedir closes it; only when fdopendir fails must it
    // be closed by hand.
    if (listing == nullptr) {
        close(child);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != "..") {
            empty = false;
            break;
        }
    }
    closedir(listing);
    return empty;
}

class PosixRestoreDirectory final : public RestoreDirectory {
  public:
    explicit PosixRestoreDirectory(int fd) : fd_(fd) {}
    ~PosixRestoreDirectory() override { close(fd_); }

    SystemError Look(std::string_view name, EntryState& out) override {
        out = {};
        name_.assign(name);
        struct stat st;
        // A name that is not there is an answer, not an error: `out` stays cleared, with `present`
        // false.
        if (fstatat(fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? SystemError{} : LastError();
        out.present = true;
        out.identity = {static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
        out.directory = S_ISDIR(st.st_mode);
        // As the two-step rename makes them: mode 0600 or 0700 less the umask, its owner.
        const bool closed = (st.st_mode & 077) == 0 && st.st_uid == geteuid();
        // Only a file that is still empty and has a single link passes. A mode of 0644 fails,
        // since 0644 & 077 is 044, while 0600 leaves 0.
        if (S_ISREG(st.st_mode))
            out.placeholder = closed && st.st_size == 0 && st.st_nlink == 1;
        else if (out.directory)
            out.placeholder = closed && IsEmptyDirectory(fd_, name_.c_str());
        return {};
    }

    SystemError Rename(std::string_view from, std::string_view to) override {
        return RenameWithoutReplacing(fd_, from, to);
    }

    // `directory` must match the entry's kind: unlinkat refuses a directory without AT_REMOVEDIR,
    // and with it refuses anything but an empty directory.
    SystemError Remove(std::string_view name, bool directory) override {
        name_.assign(name);
        return unlinkat(fd_, name_.c_str(), directory ? AT_REMOVEDIR : 0) == 0 ? SystemError{}
                                                                               : LastError();
    }

    std::unique_ptr<RestoreDirectory> OpenSubdirectory(std::string_view name,
                                                       SystemError& error) override {
        name_.assign(name);
        const int fd = openat(fd_, name_.c_str(), kPathFlags | O_NOFOLLOW);
        if (fd < 0) {
            error = LastError();
            return nullptr;
        }
        error = {};
        return std::make_unique<PosixRestoreDirectory>(fd);
    }

  private:
    int fd_;
    std::string name_;
};

}  // namespace

std::unique_ptr<RestoreDirectory> PosixRestoreFileSystem::OpenTop(const std::string& path,
                                                                  SystemError& error) {
    const int fd = open(path.c_str(), kPathFlags);
    if (fd < 0) {
        error = LastError();
        return nullptr;
    }
    error = {};
    return std::make_unique<PosixRestoreDirectory>(fd);
}

}  // namespace kalvix
