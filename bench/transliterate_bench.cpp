// Transliteration of UTF-8 file names, in names per second, against a plain copy of the
// same bytes. Names come from the file named by KALVIX_BENCH_NAMES (one a line), or from
// a small built-in sample of typical names.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Transliteration.h"

namespace {

// The built-in sample steps in whenever no name was gathered: the variable is unset, its file
// cannot be opened, or it holds only empty lines.
std::vector<std::string> LoadNames() {
    std::vector<std::string> names;
    if (const char* path = std::getenv("KALVIX_BENCH_NAMES")) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                names.push_back(line);
    }
    if (names.empty()) {
        names = {"Прочьти.txt",           "IMG_4521.jpg",
                 "01 - Летний дождь.mp3", "Отчёт за 2023 год.docx",
                 "backup_2021_07.tar",    "Фотографии Москва_12.jpg",
                 "song Ночь.mp3",         "Щука и ёж.pdf",
                 "report17.doc",          "Мой документ.txt"};
    }
    return names;
}

// Loads at the first call and keeps the list for the life of the process, so all the benchmarks
// run over the same names.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = LoadNames();
    return names;
}

std::size_t TotalBytes() {
    std::size_t bytes = 0;
    for (const std::string& name : Names())
        bytes += name.size();
    return bytes;
}

// Call after the timing loop, when the iteration count is final. One iteration is a pass over the
// whole list, so 1,000 iterations of the 10 built-in names report 10,000 items.
void ReportRates(benchmark::State& state) {
    const auto iterations = static_cast<int64_t>(state.iterations());
    state.SetItemsProcessed(iterations * static_cast<int64_t>(Names().size()));
    // Counts the UTF-8 input bytes, not the output, so the rates of the three benchmarks compare
    // directly.
    state.SetBytesProcessed(iterations * static_cast<int64_t>(TotalBytes()));
}

void BM_Transliterate(benchmark::State& state) {
    // Kept outside the loop so that its storage can be reused from name to name, not allocated
    // afresh for each.
    std::string buffer;
    for (auto _ : state) {
        for (const std::string& name : Names()) {
            const std::string_view latin =
                kalvix::TransliterateInto(name, kalvix::NameEncoding::Utf8, buffer);
            // Without these two the compiler could drop the work: the first makes the pointer
            // count as used, the second makes pending writes count as read.
            benchmark::DoNotOptimize(latin.data());
            benchmark::ClobberMemory();
        }
    }
    ReportRates(state);
}
BENCHMARK(BM_Transliterate);

void BM_HasCyrillic(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& name : Names())
            benchmark::DoNotOptimize(kalvix::HasCyrillic(name, kalvix::NameEncoding::Utf8));
    ReportRates(state);
}
BENCHMARK(BM_HasCyrillic);

void BM_Memcpy(benchmark::State& state) {
    char out[1024];
    for (auto _ : state) {
        for (const std::string& name : Names()) {
            std::memcpy(out, name.data(), name.size());
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        }
    }
    ReportRates(state);
}
BENCHMARK(BM_Memcpy);

}  // namespace

BENCHMARK_MAIN();
