// The file a journal is written to, and the thread that flushes it: what differs by
// platform.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "FileSystem.h"

namespace kalvix {

class JournalFile {
  public:
    virtual ~JournalFile() = default;

    // Appends `text`, retried until the whole of it is written or an error stops it.
    virtual SystemError Write(std::string_view text) = 0;
    // Returns once what was written is on the disk.
    virtual SystemError Sync() = 0;
};

// Creates the file at `path`, which must not exist: an existing one is an error
// (EEXIST, ERROR_FILE_EXISTS), so that no journal is ever written over.
std::unique_ptr<JournalFile> CreateJournalFile(const std::string& path, SystemError& error);

// The whole file at `path`, read.
SystemError ReadWholeFile(const std::string& path, std::string& out);

// Starts `work` on a thread of its own that no signal is delivered to, so that a signal
// still takes effect only where the walk lets it.
std::jthread StartQuietThread(std::function<void(std::stop_token)> work);

}  // namespace kalvix
