#include "WorkerThreads.h"

#include <windows.h>

#include <bit>
#include <thread>

namespace kalvix {

// The processors of the process's affinity mask, which a job object or `start /affinity`
// may narrow; all of them where the system does not say.
std::size_t AvailableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

void WorkerSignals::Wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return isDone_; });
}

void WorkerSignals::Done() {
    const std::lock_guard lock(mutex_);
    isDone_ = true;
    done_.notify_all();
}

}  // namespace kalvix
