#include "JournalWriter.h"

#include <algorithm>
#include <chrono>

#include "InOutError.h"
#include "PathRules.h"

namespace kalvix {

std::unique_ptr<JournalWriter> JournalWriter::Create(const std::string& path,
                                                     const JournalHeader& header,
                                                     SystemError& error) {
    std::unique_ptr<JournalFile> file = CreateJournalFile(path, error);
    if (!file)
        return nullptr;
    if ((error = file->Write(JournalHeaderText(header))))
        return nullptr;
    return std::unique_ptr<JournalWriter>(new JournalWriter(path, std::move(file)));
}

JournalWriter::JournalWriter(std::string path, std::unique_ptr<JournalFile> file)
    : path_(std::move(path)), file_(std::move(file)) {
    syncer_ = StartQuietThread([this](std::stop_token stop) { SyncEverySecond(stop); });
}

JournalWriter::~JournalWriter() {
    syncer_.request_stop();
    if (syncer_.joinable())
        syncer_.join();
}

SystemError JournalWriter::Record(const JournalRecord& record) {
    return Record(record.directory, record.from, record.to, record.identity);
}

SystemError JournalWriter::Record(std::string_view directory, std::string_view from,
                                  std::string_view to, const EntryIdentity& identity) {
    const std::lock_guard lock(mutex_);
    if (failed_)
        return failed_;
    line_.clear();
    AppendJournalRecord(line_, directory, from, to, identity);
    failed_ = file_->Write(line_);
    unsynced_.store(true, std::memory_order_release);
    return failed_;
}

// Each walk as it writes its top: a walk that falls back to another begins again at the
// same one, and the window's run of a command line after a failed one (on Windows) may
// write it otherwise, in full where the first wrote it relative.
void JournalWriter::Begin(std::string_view top) {
    top_.assign(top);
}

std::string_view JournalWriter::Relative(std::string_view directory, std::string& buffer) const {
    std::string_view relative = directory.substr(std::min(directory.size(), top_.size()));
    if (!relative.empty() && IsPathSeparator(relative.front()))
        relative.remove_prefix(1);
    if (kPathSeparator == '/' || relative.find(kPathSeparator) == std::string_view::npos)
        return relative;
    buffer.assign(relative);
    for (char& c : buffer)
        if (c == kPathSeparator)
            c = '/';
    return buffer;
}

void JournalWriter::Renaming(std::string_view directory, std::string_view from, std::string_view to,
                             const EntryIdentity& identity) {
    std::string buffer;
    if (const SystemError error = Record(Relative(directory, buffer), from, to, identity))
        throw EInOutError(error.code, path_);
}

void JournalWriter::RenamingAll(std::string_view directory,
                                std::span<const PlannedRename> renames) {
    // Formatted apart, so that the threads wait for one another only to write.
    thread_local std::string lines;  // its room kept for the next directory
    lines.clear();
    std::string buffer;
    const std::string_view relative = Relative(directory, buffer);
    AppendJournalRecords(lines, relative, renames);
    const std::lock_guard lock(mutex_);
    if (!failed_) {
        failed_ = file_->Write(lines);
        unsynced_.store(true, std::memory_order_release);
    }
    if (failed_)
        throw EInOutError(failed_.code, path_);
}

void JournalWriter::Refused(std::string_view directory, std::string_view from, std::string_view to,
                            const EntryIdentity& identity) {
    std::string buffer, line;
    AppendJournalRecord(line, Relative(directory, buffer), from, to, identity, true);
    const std::lock_guard lock(mutex_);
    if (!failed_)
        failed_ = file_->Write(line);
}

SystemError JournalWriter::Finish() {
    syncer_.request_stop();
    if (syncer_.joinable())
        syncer_.join();
    const std::lock_guard lock(mutex_);
    if (!failed_)
        failed_ = file_->Sync();
    return failed_;
}

// A power cut loses at most the last second's records; the walk never waits for the disk.
void JournalWriter::SyncEverySecond(std::stop_token stop) {
    std::unique_lock lock(syncMutex_);
    for (;;) {
        wake_.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
        if (stop.stop_requested())
            return;
        if (!unsynced_.exchange(false, std::memory_order_acq_rel))
            continue;
        if (const SystemError error = file_->Sync()) {
            const std::lock_guard failLock(mutex_);
            if (!failed_)
                failed_ = error;
        }
    }
}

}  // namespace kalvix
