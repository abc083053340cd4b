/*
 * Formats the counts of a run as a status or summary line, keeps those counts for the walk's
 * threads, and redraws on a timer. The counts are relaxed atomics; the current path passes through
 * a mutex and a flag, by which the reader asks and the next walking thread answers.
 */
#include "ProgressLine.h"

#include <string>
#include <vector>

#include "ErrorReport.h"
#include "Messages.h"

namespace kalvix {
namespace {

// "M:SS", minutes without bound.
std::string Clock(ProgressClock::duration elapsed) {
    // Whole seconds, rounded down: 65 s gives "1:05" and 3600 s gives "60:00".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const std::string units = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + (units.size() < 2 ? ":0" : ":") + units;
}

// The order is that of {0} to {3} in the status text; ProgressSummary puts the title in front,
// which shifts each by one.
std::vector<std::string> Fields(const ProgressCounts& counts, ProgressClock::duration elapsed) {
    return {std::to_string(counts.examined), std::to_string(counts.renamed),
            std::to_string(counts.notRenamed), Clock(elapsed)};
}

}  // namespace

std::string ProgressStatus(const ProgressCounts& counts, ProgressClock::duration elapsed,
                           std::string_view path, std::size_t width) {
    // The last column stays free: a line that fills it wraps on some terminals.
    const std::size_t room = width > 1 ? width - 1 : 0;
    std::string line =
        Filled(Tr("{0} examined, {1} renamed, {2} not renamed, {3}"), Fields(counts, elapsed));
    const std::size_t columns = TextColumns(line);
    if (columns >= room)
        return std::string(FirstColumns(line, room));
    if (path.empty())
        return line;
    line.push_back(' ');
    const std::string written = PathForLine(path);
    // Cannot wrap below zero, since columns < room here. With width 80 and 50 columns of counts,
    // 28 are left: a path of 40 shows as "..." and its last 25.
    const std::size_t left = room - columns - 1;
    if (TextColumns(written) <= left)
        return line + written;
    if (left > 3)
        line.append("...").append(LastColumns(written, left - 3));
    return line;
}

std::string ProgressSummary(std::string_view title, const ProgressCounts& counts,
                            ProgressClock::duration elapsed) {
    std::vector<std::string> fields = Fields(counts, elapsed);
    fields.insert(fields.begin(), std::string(title));
    return Filled(Tr("{0}: {1} examined, {2} renamed, {3} not renamed in {4}"), fields);
}

void ProgressCounter::Examined(std::string_view where, std::size_t entries) {
    examined_.fetch_add(entries, std::memory_order_relaxed);
    // Checked before locking, so that most calls skip the mutex and the copy.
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
          // The predicate is always false, so a timeout and a stop both return false;
          // stop_requested() tells them apart. The lock is released while drawing.
          while (!wake_.wait_for(lock, stop, kPeriod, [] { return false; }) &&
                 !stop.stop_requested()) {
              lock.unlock();
              draw();
              lock.lock();
          }
      }) {}

// Once this returns no draw is running, so what `draw` uses may go.
ProgressTicker::~ProgressTicker() {
    thread_.request_stop();
    thread_.join();
}

}  // namespace kalvix
