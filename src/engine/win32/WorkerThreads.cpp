#include "WorkerThreads.h"

#include <thread>

namespace kalvix {

std::size_t AvailableCores() {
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
