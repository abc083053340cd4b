// The splitting of a raw command line, and what its first two items set, on arbitrary
// bytes, against a model that knows which characters stood inside double quotes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "FuzzCheck.h"

namespace {

struct ModelItem {
    std::string text;
    std::vector<bool> quoted;  // one flag a character of text
};

bool IsBlank(unsigned char c) {
    return c >= 1 && c <= 32;
}

// The rules, step by step: blanks and "" pairs before an item are skipped; an item ends
// at a character of code 0 to 32 outside quotes; quotes are dropped; the line ends at NUL.
std::vector<ModelItem> ModelSplit(std::string_view line) {
    line = line.substr(0, line.find('\0'));
    std::vector<ModelItem> items;
    std::size_t i = 0;
    while (true) {
        while (true) {
            if (i < line.size() && IsBlank(static_cast<unsigned char>(line[i])))
                ++i;
            else if (i + 1 < line.size() && line[i] == '"' && line[i + 1] == '"')
                i += 2;
            else
                break;
        }
        if (i >= line.size())
            break;
        ModelItem item;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && c <= 32)
                break;
            item.text.push_back(line[i]);
            item.quoted.push_back(quoted);
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool Has(std::string_view s, char c) {
    return s.find(c) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The exact size, so that a read past the end is one past the fuzzer's buffer.
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> items = kalvix::SplitCommandLine(line);
    const std::vector<ModelItem> model = ModelSplit(line);
    KALVIX_FUZZ_CHECK(items.size() == model.size());
    for (std::size_t n = 0; n < items.size(); ++n) {
        KALVIX_FUZZ_CHECK(items[n] == model[n].text);
        KALVIX_FUZZ_CHECK(items[n].find('\0') == std::string::npos);
        KALVIX_FUZZ_CHECK(items[n].find('"') == std::string::npos);
        for (std::size_t k = 0; k < items[n].size(); ++k)
            if (static_cast<unsigned char>(items[n][k]) <= 32)
                KALVIX_FUZZ_CHECK(model[n].quoted[k]);
    }
    KALVIX_FUZZ_CHECK(kalvix::ParamStr(items, items.size()).empty());

    const std::string_view first = kalvix::ParamStr(items, 1);
    const std::string_view second = kalvix::ParamStr(items, 2);
    for (const bool initial : {false, true}) {
        const kalvix::WalkOptions options =
            kalvix::ApplyOptionArguments(first, second, {initial, !initial});
        bool rename = initial;
        bool enter = !initial;
        (Has(first, 'r') || Has(first, 'R') ? rename : enter) = Has(first, '-');
        (Has(second, 'o') || Has(second, 'O') ? enter : rename) = Has(second, '-');
        KALVIX_FUZZ_CHECK(options.doNotRenameSubdirectories == rename);
        KALVIX_FUZZ_CHECK(options.doNotEnterSubdirectories == enter);
    }
    return 0;
}
