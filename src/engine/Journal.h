// The journal of a run: each rename, recorded before it is made, so that a later run can
// take them back, last first. Plain text a person can read:
//
//   kalvix-journal 1
//   program<TAB>1.1.0
//   started<TAB>2026-12-19T03:40:12Z
//   top<TAB>/home/user/Music
//   rename<TAB>DEVICE<TAB>INODE<TAB>DIRECTORY<TAB>OLD<TAB>NEW
//
// DIRECTORY is relative to the top ("." for the top itself), DEVICE and INODE those of the
// entry renamed. A rename that the system then refused is followed by a line of the same
// fields that begins "failed" instead. Every path and name is escaped: "\\" a backslash, "\t",
// "\n", "\r", and
// "\xHH" for any other control character and each byte that is not valid UTF-8, so that a
// name of any bytes reads back exactly, and a line and its fields stay whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "RenameJournal.h"

namespace kalvix {

inline constexpr std::string_view kJournalFormat = "kalvix-journal";
inline constexpr int kJournalVersion = 1;

struct JournalHeader {
    std::string program;  // the version of the program that wrote it
    std::string started;  // the run's start, UTC, as ISO 8601
    std::string top;      // the directory the run walked
};

struct JournalRecord {
    std::string directory;  // relative to the top, components joined by "/"; empty for the top
    std::string from;
    std::string to;
    EntryIdentity identity;
    bool made = true;  // false when a "failed" line says the system refused it
};

// `text` with the journal's escapes, and back; Unescape fails on an escape it does not know.
std::string EscapeJournalText(std::string_view text);
bool UnescapeJournalText(std::string_view text, std::string& out);

std::string JournalHeaderText(const JournalHeader& header);
// Appends the record's line, with its newline.
void AppendJournalRecord(std::string& out, const JournalRecord& record);
void AppendJournalRecord(std::string& out, std::string_view directory, std::string_view from,
                         std::string_view to, const EntryIdentity& identity, bool failed = false);
// The lines of several renames in one directory, as AppendJournalRecord writes each; the
// directory is escaped once.
void AppendJournalRecords(std::string& out, std::string_view directory,
                          std::span<const PlannedRename> renames);

enum class JournalProblem {
    None,
    NotAJournal,   // the first line names no journal
    OtherVersion,  // a journal of a format version this program does not read: `found`
    DamagedLine,   // the line `line` is not what the program writes
};

struct JournalContents {
    JournalHeader header;
    std::vector<JournalRecord> records;
    JournalProblem problem = JournalProblem::None;
    std::size_t line = 0;  // of the problem, from 1
    std::string found;     // the version found, for OtherVersion
    // True when the last line had no newline: a record cut short as it was written, whose
    // rename was never made. It is left out.
    bool cutShort = false;
};

// Reads a whole journal; `problem` says why it cannot be used.
JournalContents ReadJournal(std::string_view text);

// The moment given in seconds since 1970 as the header holds it.
std::string JournalTime(std::int64_t secondsSinceEpoch);

}  // namespace kalvix
