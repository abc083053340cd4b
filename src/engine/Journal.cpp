/*
 * Writes journal lines and parses them back. On the way out, AppendEscaped copies the runs that
 * PlainRunEnd finds and escapes what lies between them, and AppendRecordLine joins the six fields
 * of a record with raw tabs. On the way in, ReadJournal cuts the text into lines, checks the
 * format line and the three header lines, then gives each later line to ReadRecord, which splits
 * at tabs before it unescapes, so that a tab within a name cannot shift a field. A "failed" line
 * yields no record but changes an earlier one. The two directions must change together, since the
 * reader refuses what it does not know.
 */
#include "Journal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Utf8.h"

namespace kalvix {
namespace {

// Both the writer and the reader use these words, so changing one makes journals already written
// unreadable.
constexpr std::string_view kProgram = "program";
constexpr std::string_view kStarted = "started";
constexpr std::string_view kTop = "top";
constexpr std::string_view kRename = "rename";
constexpr std::string_view kFailed = "failed";
constexpr std::string_view kTopDirectory = ".";

// C0 controls, DEL and the C1 controls, which a terminal would read as commands.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Two digits even for a small byte, as the reader takes exactly two: 0x0A becomes \x0a.
void AppendHex(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

// Gives -1 for a character that is no hex digit. Upper case is read too, though AppendHex writes
// only lower case.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The fields of a line, split at its tabs.
std::vector<std::string_view> Fields(std::string_view line) {
    // Empty fields are kept, so n tabs give n + 1 fields: "a\t\tb" gives three, and an empty line
    // one empty field. The callers' checks on the count rely on this.
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        // With no tab left, `tab` is npos and substr takes the whole rest as the last field.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

// Accepts only the spelling that AppendNumber writes: "0" passes, while "007", "12a", an empty
// field and 18446744073709551616, one past the 64-bit range, all fail.
bool ReadNumber(std::string_view text, std::uint64_t& out) {
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// A single path component. The explicit length 2 keeps the NUL in the search set, which a plain
// literal would lose. Names are tested after unescaping, so a "/" or NUL written as \x2f or \x00
// is refused as well.
bool IsName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// A directory relative to the top: "." for the top, else names joined by "/".
bool ReadDirectory(std::string_view field, std::string& out) {
    if (field == kTopDirectory) {
        out.clear();
        return true;
    }
    // An empty field is an error, because the top is written as "." and never as nothing.
    if (!UnescapeJournalText(field, out) || out.empty())
        return false;
    // `rest` views `out`, which must not change during the loop. Each component must be a name, so
    // "/a", "a//b", "a/" and "a/../b" all fail.
    for (std::string_view rest = out;;) {
        const std::size_t slash = rest.find('/');
        if (!IsName(rest.substr(0, slash)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

// A rename line, or a failed one (`failed` then true).
bool ReadRecord(std::string_view line, JournalRecord& record, bool& failed) {
    const std::vector<std::string_view> fields = Fields(line);
    failed = !fields.empty() && fields[0] == kFailed;
    // The chain stops at the first bad field and leaves `record` partly filled, so its contents
    // count only when the result is true.
    return fields.size() == 6 && (fields[0] == kRename || failed) &&
           ReadNumber(fields[1], record.identity.device) &&
           ReadNumber(fields[2], record.identity.inode) &&
           ReadDirectory(fields[3], record.directory) &&
           UnescapeJournalText(fields[4], record.from) && IsName(record.from) &&
           UnescapeJournalText(fields[5], record.to) && IsName(record.to);
}

// A header line: `key`, a tab and the escaped value.
bool ReadHeaderLine(std::string_view line, std::string_view key, std::string& value) {
    const std::vector<std::string_view> fields = Fields(line);
    return fields.size() == 2 && fields[0] == key && UnescapeJournalText(fields[1], value);
}

// True for a byte that stands for itself whatever follows it.
bool IsPlain(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F && byte != '\\';
}

// Repeats the byte across the word: 0x20 gives 0x2020202020202020.
constexpr std::uint64_t kEveryByte(unsigned char byte) {
    return 0x0101010101010101u * byte;
}

// Taking 1 from a zero byte borrows and sets its high bit, and ~word drops bytes that had that bit
// before. A borrow can also mark a 0x01 above a zero byte, so the result tells whether there is a
// zero, not where.
bool HasZeroByte(std::uint64_t word) {
    return ((word - kEveryByte(0x01)) & ~word & kEveryByte(0x80)) != 0;
}

// Eight bytes that stand for themselves: printable ASCII but the backslash, or four
// Cyrillic letters (a lead of 0xD0 or 0xD1 and a continuation byte each), the bulk of
// the names a run renames. A word of bytes as they are in memory, first byte lowest.
bool IsPlainWord(std::uint64_t word) {
    // With no high bit set, subtracting 0x20 sets one only if some byte is below 0x20: a tab gives
    // 0x09 - 0x20 = 0xE9. The XORs turn DEL or a backslash into the zero byte that HasZeroByte
    // looks for.
    if ((word & kEveryByte(0x80)) == 0)
        return ((word - kEveryByte(0x20)) & ~word & kEveryByte(0x80)) == 0 &&
               !HasZeroByte(word ^ kEveryByte(0x7F)) && !HasZeroByte(word ^ kEveryByte('\\'));
    // 0xFE drops the lowest bit of a lead, so 0xD0 and 0xD1 match alike, and 0xC0 keeps the two
    // mark bits of a continuation. The bytes D0 9F load as 0x9FD0, and 0x9FD0 & 0xC0FE is 0x80D0.
    return (word & 0xC0FEC0FEC0FEC0FEu) == 0x80D080D080D080D0u;
}

// The bytes from `p` that are copied as they are: printable ASCII but the backslash, and
// whole characters that are no control.
const char* PlainRunEnd(const char* p, const char* const end) {
    while (p != end) {
        // The Cyrillic mask counts on the first byte being the lowest. Elsewhere the byte steps
        // below do all the work and reach the same end.
        if constexpr (std::endian::native == std::endian::little) {
            std::uint64_t word;
            if (end - p >= static_cast<std::ptrdiff_t>(sizeof word)) {
                // Copied because `p` may have any alignment. A word that fails, such as one mixing
                // ASCII and Cyrillic, goes through the single steps, and the next turn tries a
                // word again from the new position.
                std::memcpy(&word, p, sizeof word);
                if (IsPlainWord(word)) {
                    p += sizeof word;
                    continue;
                }
            }
        }
        const auto byte = static_cast<unsigned char>(*p);
        if (IsPlain(byte)) {
            ++p;
            continue;
        }
        if (byte < 0x80)
            return p;
        // Cyrillic, the common case: a valid pair of bytes, never a control.
        if ((byte == 0xD0 || byte == 0xD1) && end - p > 1 &&
            (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) {
            p += 2;
            continue;
        }
        // Any other character is decoded whole. The run ends before a byte that begins no valid
        // character and before a C1 control.
        const Utf8Char c = DecodeUtf8(std::string_view(p, static_cast<std::size_t>(end - p)));
        if (c.length == 0 || IsControl(c.codePoint))
            return p;
        p += c.length;
    }
    return p;
}

void AppendEscaped(std::string& out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        // The run stops only at the end or at something to escape, so each turn consumes at least
        // one byte.
        const char* const run = PlainRunEnd(p, end);
        out.append(p, run);
        p = run;
        if (p == end)
            return;
        const Utf8Char c = DecodeUtf8(std::string_view(p, static_cast<std::size_t>(end - p)));
        // An invalid byte is escaped alone and decoding resumes at the next one, so a valid
        // character after it stays readable.
        const std::size_t length = c.length == 0 ? 1 : c.length;
        if (c.length == 0) {
            AppendHex(out, static_cast<unsigned char>(*p));
        } else if (c.codePoint == U'\\') {
            out += "\\\\";
        } else if (c.codePoint == U'\t') {
            out += "\\t";
        } else if (c.codePoint == U'\n') {
            out += "\\n";
        } else if (c.codePoint == U'\r') {
            out += "\\r";
        } else {
            // Every byte of a control gets its own escape: U+0085, the bytes C2 85, becomes
            // \xc2\x85, which reads back byte for byte.
            for (std::size_t i = 0; i < length; ++i)
                AppendHex(out, static_cast<unsigned char>(p[i]));
        }
        p += length;
    }
}

void AppendNumber(std::string& out, std::uint64_t number) {
    // Twenty digits hold the largest 64-bit value, 18446744073709551615, so to_chars cannot run
    // out of room.
    char digits[20];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

void AppendDirectoryField(std::string& out, std::string_view directory) {
    if (directory.empty())
        out += kTopDirectory;
    else
        AppendEscaped(out, directory);
}

// A record's line, its directory's field given escaped.
void AppendRecordLine(std::string& out, std::string_view directoryField, std::string_view from,
                      std::string_view to, const EntryIdentity& identity, bool failed) {
    out += failed ? kFailed : kRename;
    out += '\t';
    AppendNumber(out, identity.device);
    out += '\t';
    AppendNumber(out, identity.inode);
    out += '\t';
    // Copied as it stands: escaping it here would double its backslashes.
    out += directoryField;
    out += '\t';
    AppendEscaped(out, from);
    out += '\t';
    AppendEscaped(out, to);
    out += '\n';
}

}  // namespace

std::string EscapeJournalText(std::string_view text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

// `out` is cleared first, so `text` must not view it. On failure it holds what was decoded up to
// the bad place.
bool UnescapeJournalText(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;  // never written raw
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A lone backslash at the end has nothing to escape.
        if (++i == text.size())
            return false;
        switch (text[i]) {
            case '\\':
                out.push_back('\\');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'x': {
                // Each digit is bounds-checked on its own, so a field ending in "\x" or "\x4"
                // fails instead of reading past its end.
                const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
                if (high < 0 || low < 0)
                    return false;
                // For "\x41", 4 * 16 + 1 is 65, the letter A. The index then moves to the second
                // digit, and the loop's own step passes it.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

std::string JournalHeaderText(const JournalHeader& header) {
    std::string text(kJournalFormat);
    text += ' ';
    text += std::to_string(kJournalVersion);
    text += '\n';
    // The order matters: ReadJournal expects these keys by position.
    for (const auto& [key, value] :
         {std::pair{kProgram, &header.program}, std::pair{kStarted, &header.started},
          std::pair{kTop, &header.top}}) {
        text += key;
        text += '\t';
        text += EscapeJournalText(*value);
        text += '\n';
    }
    return text;
}

void AppendJournalRecord(std::string& out, const JournalRecord& record) {
    AppendJournalRecord(out, record.directory, record.from, record.to, record.identity);
}

void AppendJournalRecord(std::string& out, std::string_view directory, std::string_view from,
                         std::string_view to, const EntryIdentity& identity, bool failed) {
    std::string field;
    AppendDirectoryField(field, directory);
    AppendRecordLine(out, field, from, to, identity, failed);
}

void AppendJournalRecords(std::string& out, std::string_view directory,
                          std::span<const PlannedRename> renames) {
    thread_local std::string field;  // its room kept for the next directory
    // Drops the previous directory's text but keeps the capacity.
    field.clear();
    AppendDirectoryField(field, directory);
    for (const PlannedRename& rename : renames)
        AppendRecordLine(out, field, rename.from, rename.to, rename.identity, false);
}

JournalContents ReadJournal(std::string_view text) {
    const std::string_view whole = text;
    JournalContents contents;
    // Hands back a copy without records, so a damaged journal never yields a partial list. The
    // header values read so far, and `found`, stay.
    const auto fail = [&](JournalProblem problem, std::size_t line) {
        contents.problem = problem;
        contents.line = line;
        contents.records.clear();
        return contents;
    };
    // These view the caller's text, and only what goes into `contents` is copied.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // A tail without a newline is left out of `lines`, so it is never parsed as a record.
        if (end == std::string_view::npos) {
            contents.cutShort = true;
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    const std::string format = std::string(kJournalFormat) + ' ';
    // A run killed as it created the journal leaves it empty, or its first line cut short.
    const std::string firstLine = format + std::to_string(kJournalVersion) + '\n';
    if (lines.empty() && std::string_view(firstLine).starts_with(whole))
        return contents;
    if (lines.empty() || !lines[0].starts_with(format))
        return fail(JournalProblem::NotAJournal, 1);
    contents.found = lines[0].substr(format.size());
    // Compared as text, so "01" counts as another version too.
    if (contents.found != std::to_string(kJournalVersion))
        return fail(JournalProblem::OtherVersion, 1);
    // A journal cut short within its header was made by a run that renamed nothing.
    const std::string_view keys[] = {kProgram, kStarted, kTop};
    std::string* values[] = {&contents.header.program, &contents.header.started,
                             &contents.header.top};
    for (std::size_t i = 0; i < 3; ++i) {
        // Line i + 1 of the vector is line i + 2 of the file. A missing header line is damage if
        // the text ends in a newline. If it was cut short, the result has no problem and no
        // records, and its header is only partly filled.
        if (i + 1 >= lines.size()) {
            if (!contents.cutShort)
                return fail(JournalProblem::DamagedLine, i + 2);
            return contents;
        }
        if (!ReadHeaderLine(lines[i + 1], keys[i], *values[i]))
            return fail(JournalProblem::DamagedLine, i + 2);
    }
    // An empty value passes ReadHeaderLine, but records are relative to the top, so this one must
    // be there.
    if (contents.header.top.empty())
        return fail(JournalProblem::DamagedLine, 4);
    // At least four lines exist by now, so the subtraction cannot wrap.
    contents.records.reserve(lines.size() - 4);
    for (std::size_t i = 4; i < lines.size(); ++i) {
        bool failed = false;
        // Parsed in place to save a copy; if the line is bad, `fail` clears the half-filled record
        // with the rest.
        if (!ReadRecord(lines[i], contents.records.emplace_back(), failed))
            return fail(JournalProblem::DamagedLine, i + 1);
        if (!failed)
            continue;
        // Not a record: it says that the rename of the same fields before it was refused.
        const JournalRecord failure = std::move(contents.records.back());
        // Must go before the search, or the failure would match itself.
        contents.records.pop_back();
        // Searched from the newest back, since RenamingAll may have written many lines between a
        // rename and its refusal. Skipping records with `made` already false lets two refusals of
        // the same rename mark two records.
        const auto match = std::find_if(contents.records.rbegin(), contents.records.rend(),
                                        [&](const JournalRecord& r) {
                                            return r.made && r.identity == failure.identity &&
                                                   r.directory == failure.directory &&
                                                   r.from == failure.from && r.to == failure.to;
                                        });
        // A refusal that matches no rename still counted as made cannot come from a whole journal.
        if (match == contents.records.rend())
            return fail(JournalProblem::DamagedLine, i + 1);
        match->made = false;
    }
    return contents;
}

std::string JournalTime(std::int64_t secondsSinceEpoch) {
    const auto time = static_cast<std::time_t>(secondsSinceEpoch);
    const std::tm* utc = std::gmtime(&time);
    // A time whose year cannot be represented gives an empty string; zero gives
    // "1970-01-01T00:00:00Z".
    if (utc == nullptr)
        return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
    return text;
}

}  // namespace kalvix
