// The --progress line: what a run has examined, renamed and passed over, and where it is.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kalvix {

struct ProgressCounts {
    std::size_t examined = 0;
    std::size_t renamed = 0;
    std::size_t notRenamed = 0;
};

using ProgressClock = std::chrono::steady_clock;

// The status line, "EXAMINED examined, ... M:SS PATH", cut to fit `width` columns without
// wrapping: the path loses its beginning first.
std::string ProgressStatus(const ProgressCounts& counts, ProgressClock::duration elapsed,
                           std::string_view path, std::size_t width);

// The line that stays: "TITLE: EXAMINED examined, RENAMED renamed, ... in M:SS".
std::string ProgressSummary(std::string_view title, const ProgressCounts& counts,
                            ProgressClock::duration elapsed);

// Counts for the walk's threads at the cost of an atomic increment; where the walk is, it
// copies only once it is asked for.
class ProgressCounter {
  public:
    void Examined(std::string_view where, std::size_t entries);
    void Renamed() { renamed_.fetch_add(1, std::memory_order_relaxed); }
    void NotRenamed() { notRenamed_.fetch_add(1, std::memory_order_relaxed); }

    ProgressCounts Counts() const;
    ProgressClock::duration Elapsed() const { return ProgressClock::now() - start_; }
    // Where the walk was when last asked; the walk's next entry answers this call.
    std::string Where();

  private:
    const ProgressClock::time_point start_ = ProgressClock::now();
    std::atomic<std::size_t> examined_{0};
    std::atomic<std::size_t> renamed_{0};
    std::atomic<std::size_t> notRenamed_{0};
    std::atomic<bool> whereWanted_{true};
    std::mutex whereMutex_;
    std::string where_;
};

// Calls `draw` every tenth of a second on a thread of its own, until it goes.
class ProgressTicker {
  public:
    explicit ProgressTicker(std::function<void()> draw);
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

    static constexpr std::chrono::milliseconds kPeriod{100};

  private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

}  // namespace kalvix
