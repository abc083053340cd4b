// Writes a journal as a run goes: each record whole, in the order the renames are made.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FileSystem.h"
#include "Journal.h"
#include "JournalFile.h"
#include "RenameJournal.h"

namespace kalvix {

// What is written reaches the disk within a second, and whole at Finish.
class JournalWriter final : public RenameJournal {
  public:
    // Creates the journal at `path`, which must not exist, with its header; null with the
    // error when it cannot be.
    static std::unique_ptr<JournalWriter> Create(const std::string& path,
                                                 const JournalHeader& header, SystemError& error);
    ~JournalWriter() override;
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Writes the record in one piece before anything after it; safe from several threads.
    // After an error nothing more is written and every call fails with it.
    SystemError Record(const JournalRecord& record);
    SystemError Record(std::string_view directory, std::string_view from, std::string_view to,
                       const EntryIdentity& identity);
    // Flushes to the disk what was written; the first error met, if any.
    SystemError Finish();

    const std::string& Path() const { return path_; }

    // RenameJournal: the directories relative to the top the walk begins with. A record
    // that cannot be written is an input/output error at the journal's path.
    void Begin(std::string_view top) override;
    void Renaming(std::string_view directory, std::string_view from, std::string_view to,
                  const EntryIdentity& identity) override;
    void RenamingAll(std::string_view directory, std::span<const PlannedRename> renames) override;
    void Refused(std::string_view directory, std::string_view from, std::string_view to,
                 const EntryIdentity& identity) override;

  private:
    JournalWriter(std::string path, std::unique_ptr<JournalFile> file);
    // `directory` below the top, "/" between names.
    std::string_view Relative(std::string_view directory, std::string& buffer) const;
    void SyncEverySecond(std::stop_token stop);

    std::string path_;
    std::unique_ptr<JournalFile> file_;
    std::mutex mutex_;
    std::string line_;
    std::string top_;
    SystemError failed_;
    std::atomic<bool> unsynced_{false};
    std::mutex syncMutex_;
    std::condition_variable_any wake_;
    std::jthread syncer_;
};

}  // namespace kalvix
