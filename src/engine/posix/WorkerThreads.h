// What threads of a walk need of the platform: how many may run at once, and signals
// that take effect, for every thread, only where a rename may be cut short.
#pragma once

#include <cstddef>

#include <signal.h>

namespace kalvix {

// The processors this process may run on.
std::size_t AvailableCores();

// While it lives, every signal is held off in the thread that made it and in the threads
// started meanwhile, which keep them held off; Wait takes each signal sent meanwhile and
// lets it take effect here, on the whole process, once no thread is inside a
// BlockedSignals. A signal sent to one of those threads alone is passed on to this one
// when the thread leaves its BlockedSignals, or calls PassOnSignals.
class WorkerSignals {
  public:
    WorkerSignals();
    ~WorkerSignals();
    WorkerSignals(const WorkerSignals&) = delete;
    WorkerSignals& operator=(const WorkerSignals&) = delete;

    // False when the descriptors it needs were not to be had: no thread may start.
    bool Ready() const { return signals_ >= 0 && done_ >= 0; }
    // Returns once Done has been called, from any thread.
    void Wait();
    void Done();

  private:
    void Deliver(int signal);

    sigset_t saved_;
    int signals_ = -1;  // a signalfd of every signal
    int done_ = -1;     // an eventfd
};

// Passes the signals sent to the calling thread, one started under a WorkerSignals, on to
// the thread that waits for it.
void PassOnSignals();

}  // namespace kalvix
