// Shared by BlockedSignals and WorkerSignals; not for other use.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "WorkerThreads.h"

namespace kalvix {

// Entered by each BlockedSignals, and closed while a signal takes effect. Closing waits
// for those inside to leave and keeps new ones out meanwhile, however often they come.
class SignalGate {
  public:
    static SignalGate& Instance();

    void Enter();
    void Leave();
    void Close();
    void Open();

    // A thread passed a signal on: returns once it has taken effect, if the process lives
    // on, so that nothing is done after it that the one thread would not have done.
    void AwaitDelivery();
    // A signal passed on has taken effect.
    void Delivered();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t inside_ = 0;
    bool closed_ = false;
    std::size_t passedOn_ = 0;
    std::size_t delivered_ = 0;
};

}  // namespace kalvix
