#include "ProgressLine.h"

#include <string>

#include "ErrorReport.h"
#include "Utf8.h"

namespace kalvix {
namespace {

// "M:SS", minutes without bound.
std::string Clock(ProgressClock::duration elapsed) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const std::string units = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + (units.size() < 2 ? ":0" : ":") + units;
}

std::string CountsText(const ProgressCounts& counts) {
    std::string text = std::to_string(counts.examined);
    text.append(" examined, ").append(std::to_string(counts.renamed));
    text.append(" renamed, ").append(std::to_string(counts.notRenamed));
    return text.append(" not renamed");
}

// The code points of `text`, each a column; a byte that is no UTF-8 counts as one.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    while (!text.empty()) {
        const Utf8Char c = DecodeUtf8(text);
        text.remove_prefix(c.length == 0 ? 1 : c.length);
        ++columns;
    }
    return columns;
}

// The last `columns` code points of `text`.
std::string_view LastColumns(std::string_view text, std::size_t columns) {
    std::size_t total = Columns(text);
    while (total > columns) {
        const Utf8Char c = DecodeUtf8(text);
        text.remove_prefix(c.length == 0 ? 1 : c.length);
        --total;
    }
    return text;
}

}  // namespace

std::string ProgressStatus(const ProgressCounts& counts, ProgressClock::duration elapsed,
                           std::string_view path, std::size_t width) {
    // The last column stays free: a line that fills it wraps on some terminals.
    const std::size_t room = width > 1 ? width - 1 : 0;
    std::string line = CountsText(counts) + ", " + Clock(elapsed);
    if (line.size() >= room)
        return line.substr(0, room);
    if (path.empty())
        return line;
    line.push_back(' ');
    const std::string written = PathForLine(path);
    const std::size_t left = room - line.size();
    if (Columns(written) <= left)
        return line + written;
    if (left > 3)
        line.append("...").append(LastColumns(written, left - 3));
    return line;
}

std::string ProgressSummary(std::string_view title, const ProgressCounts& counts,
                            ProgressClock::duration elapsed) {
    return std::string(title)
        .append(": ")
        .append(CountsText(counts))
        .append(" in ")
        .append(Clock(elapsed));
}

void ProgressCounter::Examined(std::string_view where, std::size_t entries) {
    examined_.fetch_add(entries, std::memory_order_relaxed);
    if (!whereWanted_.load(std::memory_order_relaxed))
        return;
    const std::lock_guard lock(whereMutex_);
    where_.assign(where);
    whereWanted_.store(false, std::memory_order_relaxed);
}

ProgressCounts ProgressCounter::Counts() const {
    return {examined_.load(std::memory_order_relaxed), renamed_.load(std::memory_order_relaxed),
            notRenamed_.load(std::memory_order_relaxed)};
}

std::string ProgressCounter::Where() {
    const std::lock_guard lock(whereMutex_);
    whereWanted_.store(true, std::memory_order_relaxed);
    return where_;
}

ProgressTicker::ProgressTicker(std::function<void()> draw)
    : thread_([this, draw = std::move(draw)](std::stop_token stop) {
          std::unique_lock lock(mutex_);
          while (!wake_.wait_for(lock, stop, kPeriod, [] { return false; }) &&
                 !stop.stop_requested()) {
              lock.unlock();
              draw();
              lock.lock();
          }
      }) {}

ProgressTicker::~ProgressTicker() {
    thread_.request_stop();
    thread_.join();
}

}  // namespace kalvix
