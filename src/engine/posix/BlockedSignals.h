// Defers every signal that can be deferred while a few system calls must happen together.
#pragma once

#include <signal.h>

namespace kalvix {

// Blocks every blockable signal in the calling thread for its lifetime; a signal sent
// meanwhile takes effect when it ends. Threads started meanwhile keep them blocked. While
// a walk of several threads runs, a signal takes effect only when no thread holds one.
class BlockedSignals {
  public:
    BlockedSignals();
    ~BlockedSignals();
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

  private:
    sigset_t saved_;
};

}  // namespace kalvix
