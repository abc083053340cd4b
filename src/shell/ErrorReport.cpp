/*
 * Builds the message texts and the quoted forms that keep them on one line. Each builder that
 * names a path passes it through PathForLine, which leaves clean text alone and hands the rest to
 * DollarQuoted. ErrorBoxText is the shared wording: ErrorLine puts a title and, for an
 * EInOutError, a path in front of it.
 */
#include "ErrorReport.h"

#include <cctype>
#include <cstring>

#include "InOutError.h"
#include "PathRules.h"
#include "Utf8.h"
#ifndef _WIN32
#include "PosixErrors.h"
#endif

namespace kalvix {
namespace {

// C0 controls, DEL and the C1 controls, which terminals read as commands too.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool NeedsEscapes(std::string_view text) {
    while (!text.empty()) {
        const Utf8Char c = DecodeUtf8(text);
        // A length of 0 is the decoder's sign for a byte that is no valid UTF-8.
        if (c.length == 0 || IsControl(c.codePoint))
            return true;
        text.remove_prefix(c.length);
    }
    return false;
}

void AppendHexEscape(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

// Bash's $'...': backslash escapes, \xHH for any other byte; two hex digits always, so
// that a digit after the escape stays a character of its own.
std::string DollarQuoted(std::string_view text) {
    std::string out = "$'";
    while (!text.empty()) {
        const Utf8Char c = DecodeUtf8(text);
        // An invalid byte counts as one, since stepping on by its length of 0 would never end the
        // loop.
        const std::size_t length = c.length == 0 ? 1 : c.length;
        if (c.length == 0) {
            AppendHexEscape(out, static_cast<unsigned char>(text[0]));
        } else if (c.codePoint == U'\t') {
            out += "\\t";
        } else if (c.codePoint == U'\n') {
            out += "\\n";
        } else if (c.codePoint == U'\r') {
            out += "\\r";
        } else if (c.codePoint == U'\\' || c.codePoint == U'\'') {
            out.push_back('\\');
            // Both characters are ASCII, so the first byte is the whole character.
            out.push_back(text[0]);
        } else if (IsControl(c.codePoint)) {
            // A C1 control takes two bytes in UTF-8 and each is escaped: U+009B becomes \xc2\x9b.
            for (std::size_t i = 0; i < length; ++i)
                AppendHexEscape(out, static_cast<unsigned char>(text[i]));
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out.push_back('\'');
    return out;
}

}  // namespace

std::string ApplicationTitle(std::string_view executablePath) {
    std::string_view name = LastComponent(executablePath);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    // Starts at the second character, so "KALVIX.EXE" gives "Kalvix". The cast is needed because
    // tolower is undefined for the negative values a signed char can hold.
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

std::string TitleForLine(std::string_view executablePath) {
    const std::string title = ApplicationTitle(executablePath);
    return title.empty() ? std::string("kalvix") : PathForLine(title);
}

std::string WithFullStop(std::string_view message) {
    std::string text(message);
    // The test goes by character code: "done!" stays, as '!' is 33 and '.' is 46, while "done?"
    // gains a stop, as '?' is 63. Without the cast a last byte of a multi-byte character could
    // compare as negative and get none.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text.push_back('.');
    return text;
}

std::string ErrorBoxText(const std::exception& error) {
    if (const auto* io = dynamic_cast<const EInOutError*>(&error))
        return WithFullStop(InOutErrorMessage(io->Code()));
    return WithFullStop(error.what());
}

std::string PathForLine(std::string_view path) {
    return NeedsEscapes(path) ? DollarQuoted(path) : std::string(path);
}

std::string QuotedArgument(std::string_view argument) {
    // Plain single quotes cannot hold a single quote, so it's becomes $'it\'s'.
    if (NeedsEscapes(argument) || argument.find('\'') != std::string_view::npos)
        return DollarQuoted(argument);
    std::string quoted(1, '\'');
    quoted.append(argument);
    quoted.push_back('\'');
    return quoted;
}

std::string ErrorLine(std::string_view title, const std::exception& error) {
    std::string line(title);
    line += ": ";
    const auto* io = dynamic_cast<const EInOutError*>(&error);
    // Only an EInOutError carries a path; other errors follow the title directly.
    if (io == nullptr)
        return line + ErrorBoxText(error);
    line += PathForLine(io->Path());
    line += ": ";
#ifndef _WIN32
    // A code alone tells a Linux user nothing.
    const std::string message = InOutErrorMessage(io->Code());
    const int errnoValue = ErrnoFromSystemErrorCode(io->Code());
    // The system's words are added only when the message is nothing but the number and the code
    // maps to an errno value; a message with words of its own takes the usual way below.
    if (errnoValue != 0 && message == "I/O error " + std::to_string(io->Code()))
        return line.append(message).append(" (").append(std::strerror(errnoValue)).append(").");
#endif
    return line + ErrorBoxText(error);
}

std::string PassedOverLine(std::string_view title, std::string_view path, std::string_view what,
                           std::string_view reason) {
    std::string line(title);
    line += ": ";
    line += PathForLine(path);
    line += ": ";
    line += what;
    line += ": ";
    line += reason;
    return line;
}

}  // namespace kalvix
