// The reader of compiled catalogues that the Windows build looks its messages up with: on
// catalogues made here, in both byte orders and damaged, and on Linux on the build's own
// Russian catalogue against glibc's gettext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "MessageCatalogue.h"
#ifndef _WIN32
#include <libintl.h>

#include <clocale>
#endif

namespace kalvix {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

void PutWord(std::string& out, std::size_t at, std::uint32_t word, bool bigEndian) {
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t shift = bigEndian ? 24 - 8 * i : 8 * i;
        out[at + i] = static_cast<char>((word >> shift) & 0xFF);
    }
}

// The catalogue msgfmt would write for `entries`, in their order: the header, the two
// tables, no hash table, then the texts.
std::string Compiled(const Entries& entries, bool bigEndian = false) {
    const std::size_t count = entries.size();
    const std::size_t originals = 28;
    const std::size_t translations = originals + 8 * count;
    std::string out(translations + 8 * count, '\0');
    PutWord(out, 0, 0x950412de, bigEndian);
    PutWord(out, 8, static_cast<std::uint32_t>(count), bigEndian);
    PutWord(out, 12, static_cast<std::uint32_t>(originals), bigEndian);
    PutWord(out, 16, static_cast<std::uint32_t>(translations), bigEndian);
    PutWord(out, 24, static_cast<std::uint32_t>(out.size()), bigEndian);
    for (std::size_t i = 0; i < count; ++i) {
        for (const auto& [table, text] : {std::pair{originals, &entries[i].first},
                                          std::pair{translations, &entries[i].second}}) {
            PutWord(out, table + 8 * i, static_cast<std::uint32_t>(text->size()), bigEndian);
            PutWord(out, table + 8 * i + 4, static_cast<std::uint32_t>(out.size()), bigEndian);
            out += *text;
            out.push_back('\0');
        }
    }
    return out;
}

const Entries kEntries{
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"not listed", "содержимое не прочитано"},
    {"not renamed", "не переименовано"},
    {"untranslated", ""},
    {"{0}: write error: {1}", "{0}: ошибка записи: {1}"},
};

TEST(MessageCatalogue, FindsEachTranslationInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        const std::string bytes = Compiled(kEntries, bigEndian);
        const MessageCatalogue catalogue(bytes);
        ASSERT_EQ(catalogue.Size(), kEntries.size()) << bigEndian;
        for (std::size_t i = 0; i < kEntries.size(); ++i) {
            EXPECT_EQ(catalogue.Original(i), kEntries[i].first);
            EXPECT_EQ(catalogue.Translation(i), kEntries[i].second);
        }
        EXPECT_STREQ(catalogue.Find("not renamed"), "не переименовано");
        EXPECT_STREQ(catalogue.Find("not listed"), "содержимое не прочитано");
        EXPECT_STREQ(catalogue.Find("{0}: write error: {1}"), "{0}: ошибка записи: {1}");
        // An empty translation is none: the English text stands.
        EXPECT_EQ(catalogue.Find("untranslated"), nullptr);
        for (const char* absent : {"not", "not renamed ", "zzz", "a", "not renamedx"})
            EXPECT_EQ(catalogue.Find(absent), nullptr) << absent;
    }
}

TEST(MessageCatalogue, DamagedOrUnsortedBytesGiveAnEmptyCatalogue) {
    const std::string bytes = Compiled(kEntries);
    // Cut anywhere, the last text loses its end: no look-up may read past the bytes.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::string cut = bytes.substr(0, size);
        const MessageCatalogue catalogue(cut);
        EXPECT_EQ(catalogue.Size(), 0u) << size;
        EXPECT_EQ(catalogue.Find("not renamed"), nullptr) << size;
    }
    std::string wrongMagic = bytes;
    wrongMagic[0] = 'x';
    EXPECT_EQ(MessageCatalogue(wrongMagic).Size(), 0u);
    std::string farOffset = bytes;
    PutWord(farOffset, 28 + 8 + 4, 0xFFFFFFF0, false);
    EXPECT_EQ(MessageCatalogue(farOffset).Size(), 0u);
    std::string hugeCount = bytes;
    PutWord(hugeCount, 8, 0x7FFFFFFF, false);
    EXPECT_EQ(MessageCatalogue(hugeCount).Size(), 0u);
    // A binary search of originals out of order would miss: not taken.
    Entries unsorted = kEntries;
    std::swap(unsorted[1], unsorted[2]);
    EXPECT_EQ(MessageCatalogue(Compiled(unsorted)).Size(), 0u);
    EXPECT_EQ(MessageCatalogue().Find("not renamed"), nullptr);
}

#ifndef _WIN32
// Every message of the build's Russian catalogue, as glibc's gettext reads it: what the
// Windows build shows is what Linux shows.
TEST(MessageCatalogue, ReadsTheBuildsCatalogueAsGettextDoes) {
    std::ifstream file(KALVIX_BUILD_LOCALE_DIRECTORY "/ru/LC_MESSAGES/kalvix.mo", std::ios::binary);
    ASSERT_TRUE(file) << "no Russian catalogue in the build";
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    const MessageCatalogue catalogue(bytes);
    ASSERT_GT(catalogue.Size(), 50u);
    ASSERT_NE(std::setlocale(LC_MESSAGES, "ru_RU.UTF-8"), nullptr) << "no ru_RU.UTF-8 locale";
    bindtextdomain("kalvix", KALVIX_BUILD_LOCALE_DIRECTORY);
    bind_textdomain_codeset("kalvix", "UTF-8");
    for (std::size_t i = 1; i < catalogue.Size(); ++i) {
        const std::string original(catalogue.Original(i));
        const char* found = catalogue.Find(original);
        ASSERT_NE(found, nullptr) << original;
        EXPECT_STREQ(found, dgettext("kalvix", original.c_str())) << original;
        EXPECT_STRNE(found, original.c_str()) << "untranslated: " << original;
    }
    std::setlocale(LC_MESSAGES, "C");
}
#endif

}  // namespace
}  // namespace kalvix
