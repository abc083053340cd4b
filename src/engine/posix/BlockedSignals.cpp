/*
 * Holds signals back around system calls; the gate is left and the mask restored before signals
 * are passed on.
 */
#include "BlockedSignals.h"

#include <pthread.h>

#include "SignalGate.h"

namespace kalvix {

BlockedSignals::BlockedSignals() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
    SignalGate::Instance().Enter();
}

BlockedSignals::~BlockedSignals() {
    SignalGate::Instance().Leave();
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    PassOnSignals();
}

}  // namespace kalvix
