/*
 * Writes a journal through a Win32 handle opened to append, reads a whole file into a string, and
 * starts a thread that can be told to stop. CreateJournalFile hands its handle to a
 * Win32JournalFile, which closes it when destroyed. Failed file calls come back as a SystemError
 * made from the system's last error.
 */
#include "JournalFile.h"

#include <windows.h>

#include "Wide.h"
#include "Win32Errors.h"

namespace kalvix {
namespace {

class Win32JournalFile final : public JournalFile {
  public:
    explicit Win32JournalFile(HANDLE file) : file_(file) {}
    ~Win32JournalFile() override { CloseHandle(file_); }

    SystemError Write(std::string_view text) override {
        while (!text.empty()) {
            // WriteFile takes a 32-bit length, so text goes out in pieces of at most 256 MiB: 600
            // MiB takes writes of 256, 256 and 88.
            const DWORD chunk = text.size() > 0x10000000 ? 0x10000000 : DWORD(text.size());
            DWORD written = 0;
            if (!WriteFile(file_, text.data(), chunk, &written, nullptr))
                return LastSystemError();
            text.remove_prefix(written);
        }
        return {};
    }

    SystemError Sync() override {
        return FlushFileBuffers(file_) ? SystemError{} : LastSystemError();
    }

  private:
    HANDLE file_;
};

}  // namespace

// Shared for deletion, which lets the journal be renamed while it is written: one in the
// tree is renamed with it, as on Linux, rather than refused as in use.
std::unique_ptr<JournalFile> CreateJournalFile(const std::string& path, SystemError& error) {
    // CREATE_NEW fails when the path exists, so an existing file is never overwritten.
    const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastSystemError();
        return nullptr;
    }
    error = {};
    return std::make_unique<Win32JournalFile>(file);
}

SystemError ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    // Sharing only reads makes this fail while a journal at the path is still open for appending.
    const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastSystemError();
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            // Taken before CloseHandle, which may change the last error; out keeps what was read
            // so far.
            const SystemError error = LastSystemError();
            CloseHandle(file);
            return error;
        }
        if (got == 0)
            break;
        out.append(buffer, got);
    }
    CloseHandle(file);
    return {};
}

// Windows delivers no signals to threads.
std::jthread StartQuietThread(std::function<void(std::stop_token)> work) {
    return std::jthread(std::move(work));
}

}  // namespace kalvix
