/*
 * Creates, writes and reads journal files, and starts threads that take no signals. The object
 * from CreateJournalFile owns its descriptor until destroyed; Write hands text to the system, and
 * Sync then asks for it to reach the disk. Failed file calls come back as SystemError.
 */
#include "JournalFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "PosixErrors.h"

namespace kalvix {
namespace {

class PosixJournalFile final : public JournalFile {
  public:
    explicit PosixJournalFile(int fd) : fd_(fd) {}
    ~PosixJournalFile() override { close(fd_); }

    SystemError Write(std::string_view text) override {
        // write may take only part: if 60 of 100 bytes go, the loop sends the last 40. After an
        // error, an earlier part may already be in the file.
        while (!text.empty()) {
            const ssize_t written = write(fd_, text.data(), text.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return SystemErrorFromErrno(errno);
            }
            text.remove_prefix(static_cast<std::size_t>(written));
        }
        return {};
    }

    SystemError Sync() override {
        return fdatasync(fd_) == 0 ? SystemError{} : SystemErrorFromErrno(errno);
    }

  private:
    int fd_;
};

}  // namespace

std::unique_ptr<JournalFile> CreateJournalFile(const std::string& path, SystemError& error) {
    // O_APPEND: every record lands at the end, whoever else writes.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    // O_EXCL makes an existing file an error, so an older journal is not added to.
    if (fd < 0) {
        error = SystemErrorFromErrno(errno);
        return nullptr;
    }
    error = {};
    return std::make_unique<PosixJournalFile>(fd);
}

SystemError ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return SystemErrorFromErrno(errno);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Kept because close may change errno. `out` still holds what was read before the
            // error.
            const int error = errno;
            close(fd);
            return SystemErrorFromErrno(error);
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return {};
}

std::jthread StartQuietThread(std::function<void(std::stop_token)> work) {
    sigset_t all, saved;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so signals are blocked just across the start, and
    // the caller's mask returns even when that throws.
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    std::jthread thread;
    try {
        thread = std::jthread(std::move(work));
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return thread;
}

}  // namespace kalvix
