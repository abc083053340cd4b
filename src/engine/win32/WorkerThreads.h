// What threads of a walk need of the platform: how many may run at once, and a wait for
// them. Windows has no signals to hold off.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kalvix {

std::size_t AvailableCores();

class WorkerSignals {
  public:
    bool Ready() const { return true; }
    // Returns once Done has been called, from any thread.
    void Wait();
    void Done();

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool isDone_ = false;
};

inline void PassOnSignals() {}

}  // namespace kalvix
