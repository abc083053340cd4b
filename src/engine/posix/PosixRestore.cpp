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
        if (fstatat(fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? SystemError{} : LastError();
        out.present = true;
        out.identity = {static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
        out.directory = S_ISDIR(st.st_mode);
        // As the two-step rename makes them: mode 0600 or 0700 less the umask, its owner.
        const bool closed = (st.st_mode & 077) == 0 && st.st_uid == geteuid();
        if (S_ISREG(st.st_mode))
            out.placeholder = closed && st.st_size == 0 && st.st_nlink == 1;
        else if (out.directory)
            out.placeholder = closed && IsEmptyDirectory(fd_, name_.c_str());
        return {};
    }

    SystemError Rename(std::string_view from, std::string_view to) override {
        return RenameWithoutReplacing(fd_, from, to);
    }

    SystemError Remove(std::string_view name, bool directory) override {
        name_.assign(name);
        return unlinkat(fd_, name_.c_str(), directory ? AT_REMOVEDIR : 0) == 0 ? SystemError{}
                                                                               : LastError();
    }

  private:
    int fd_;
    std::string name_;
};

}  // namespace

PosixRestoreFileSystem::~PosixRestoreFileSystem() {
    if (top_ >= 0)
        close(top_);
}

SystemError PosixRestoreFileSystem::OpenTop(const std::string& path) {
    if (top_ >= 0)
        close(top_);
    top_ = open(path.c_str(), kPathFlags);
    return top_ >= 0 ? SystemError{} : LastError();
}

std::unique_ptr<RestoreDirectory> PosixRestoreFileSystem::Open(const std::string& relative,
                                                               SystemError& error) {
    error = {};
    int fd = openat(top_, ".", kPathFlags);
    std::string name;
    for (std::string_view rest = relative; fd >= 0 && !rest.empty();) {
        const std::size_t slash = rest.find('/');
        name.assign(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        const int next = openat(fd, name.c_str(), kPathFlags | O_NOFOLLOW);
        const int openError = errno;
        close(fd);
        fd = next;
        errno = openError;
    }
    if (fd < 0) {
        error = LastError();
        return nullptr;
    }
    return std::make_unique<PosixRestoreDirectory>(fd);
}

}  // namespace kalvix
