/*
 * Lets signals sent during threaded work take effect in the thread that made the WorkerSignals,
 * and not while another thread is inside the gate. The constructor blocks signals so that Wait can
 * read them from a signalfd; Deliver closes the gate, raises the signal under the earlier mask and
 * opens the gate again. PassOnSignals hands a signal pending in another thread to the waiting one,
 * then blocks until the delivery count catches up.
 */
#include "WorkerThreads.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "SignalGate.h"

namespace kalvix {
namespace {

// The thread that waits in WorkerSignals::Wait, while one does; 0 when none.
std::atomic<pid_t> waiter{0};

}  // namespace

SignalGate& SignalGate::Instance() {
    static SignalGate gate;
    return gate;
}

void SignalGate::Enter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !closed_; });
    ++inside_;
}

void SignalGate::Leave() {
    const std::lock_guard lock(mutex_);
    if (--inside_ == 0)
        changed_.notify_all();
}

// closed_ is set before the wait on inside_, so that no new thread enters while the count runs
// down to 0. A second closer first waits for Open.
void SignalGate::Close() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !closed_; });
    closed_ = true;
    changed_.wait(lock, [&] { return inside_ == 0; });
}

// The ticket is the running count of signals passed on: the third gets 3 and waits until
// delivered_ reaches 3.
void SignalGate::AwaitDelivery() {
    std::unique_lock lock(mutex_);
    const std::size_t ticket = ++passedOn_;
    changed_.wait(lock, [&] { return delivered_ >= ticket; });
}

void SignalGate::Delivered() {
    const std::lock_guard lock(mutex_);
    ++delivered_;
    changed_.notify_all();
}

void SignalGate::Open() {
    const std::lock_guard lock(mutex_);
    closed_ = false;
    changed_.notify_all();
}

std::size_t AvailableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

WorkerSignals::WorkerSignals() {
    sigset_t all;
    sigfillset(&all);
    // Blocked first, because a signalfd yields only signals that are held pending rather than
    // handled; threads started later inherit this mask.
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
    signals_ = signalfd(-1, &all, SFD_CLOEXEC);
    done_ = eventfd(0, EFD_CLOEXEC);
    waiter.store(gettid());
}

WorkerSignals::~WorkerSignals() {
    waiter.store(0);
    if (signals_ >= 0)
        close(signals_);
    if (done_ >= 0)
        close(done_);
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void WorkerSignals::Wait() {
    pollfd fds[] = {{done_, POLLIN, 0}, {signals_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;  // no way to wait: the threads are joined, which waits all the same
        }
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info;
            if (read(signals_, &info, sizeof info) == sizeof info)
                Deliver(static_cast<int>(info.ssi_signo));
        }
        if (fds[0].revents & POLLIN)
            return;
    }
}

void WorkerSignals::Done() {
    const std::uint64_t one = 1;
    if (write(done_, &one, sizeof one) < 0) {
        // A counter at its end still reads as done.
    }
}

// The signal takes effect as it would have without the threads: on the whole process,
// which it may end, but never while a thread is between the steps of a rename.
void WorkerSignals::Deliver(int signal) {
    SignalGate::Instance().Close();
    sigset_t held;
    pthread_sigmask(SIG_SETMASK, &saved_, &held);
    // raise targets this thread and returns after a handler has run. A signal that saved_ blocks
    // is not raised but still counted below, so that AwaitDelivery can end.
    if (!sigismember(&saved_, signal))
        raise(signal);
    pthread_sigmask(SIG_SETMASK, &held, nullptr);
    SignalGate::Instance().Open();
    SignalGate::Instance().Delivered();
}

void PassOnSignals() {
    const pid_t to = waiter.load();
    if (to == 0 || to == gettid())
        return;
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return;
    const timespec now{0, 0};
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP || sigismember(&pending, signal) != 1)
            continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        // The caller must be outside the gate: Deliver waits in Close for inside_ to reach 0 while
        // this thread waits for Deliver. A signal already taken elsewhere since sigpending makes
        // sigtimedwait fail at once and is skipped.
        if (sigtimedwait(&one, nullptr, &now) == signal && tgkill(getpid(), to, signal) == 0)
            SignalGate::Instance().AwaitDelivery();
    }
}

}  // namespace kalvix
