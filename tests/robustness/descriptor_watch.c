// Preloaded into kalvix by the tests (LD_PRELOAD) to watch its descriptors through a run.
//
//   KALVIX_WATCH_DESCRIPTORS=FILE: after every call of open, openat, eventfd and signalfd,
//     the descriptors open at that moment are counted; at the process's exit FILE gets
//     the lines "most N" (the most open at once), "refused N" (the calls that failed for
//     want of a descriptor: EMFILE, ENFILE), "calls N" (the calls watched) and "threads N"
//     (the threads started).
//
// Counting walks every descriptor below the soft limit, so it is meant for runs under a
// low limit (prlimit --nofile). A watch that cannot do its part ends the process with
// status 125 and says why, so a test cannot pass by not watching.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

typedef int OpenFn(const char*, int, ...);
typedef int OpenatFn(int, const char*, int, ...);
typedef int EventfdFn(unsigned int, int);
typedef int SignalfdFn(int, const sigset_t*, int);
typedef int PthreadCreateFn(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

enum { kMostCounted = 1 << 16 };

static long most, refused, calls, threads;

static void Die(const char* what) {
    fprintf(stderr, "descriptor_watch: %s: %s\n", what, strerror(errno));
    _exit(125);
}

// The next definition of `name` after this library's; memcpy because ISO C has no cast
// from an object pointer to a function pointer.
static void Next(const char* name, void* function, size_t size) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == NULL) {
        fprintf(stderr, "descriptor_watch: no %s to interpose\n", name);
        _exit(125);
    }
    memcpy(function, &symbol, size);
}

#define REAL(type, name)      \
    static type* real = NULL; \
    if (real == NULL)         \
    Next(#name, &real, sizeof real)

static int Watching(void) {
    return getenv("KALVIX_WATCH_DESCRIPTORS") != NULL;
}

static long OpenNow(void) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        Die("getrlimit");
    if (limit.rlim_cur > kMostCounted) {
        errno = EMFILE;
        Die("a descriptor limit this high cannot be counted");
    }
    long open = 0;
    for (int fd = 0; fd < (int)limit.rlim_cur; ++fd)
        if (fcntl(fd, F_GETFD) != -1)
            ++open;
    return open;
}

// Called with the result of a call that makes a descriptor.
static int Watched(int result) {
    if (!Watching())
        return result;
    const int saved = errno;
    __atomic_add_fetch(&calls, 1, __ATOMIC_RELAXED);
    if (result < 0 && (saved == EMFILE || saved == ENFILE))
        __atomic_add_fetch(&refused, 1, __ATOMIC_RELAXED);
    if (result >= 0) {
        const long open = OpenNow();
        long seen = __atomic_load_n(&most, __ATOMIC_RELAXED);
        while (open > seen && !__atomic_compare_exchange_n(&most, &seen, open, 1, __ATOMIC_RELAXED,
                                                           __ATOMIC_RELAXED)) {
        }
    }
    errno = saved;
    return result;
}

// The mode argument is there when the flags create a file.
static int HasMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int open(const char* path, int flags, ...) {
    REAL(OpenFn, open);
    mode_t mode = 0;
    if (HasMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return Watched(real(path, flags, mode));
}

int openat(int directoryFd, const char* path, int flags, ...) {
    REAL(OpenatFn, openat);
    mode_t mode = 0;
    if (HasMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return Watched(real(directoryFd, path, flags, mode));
}

int eventfd(unsigned int initial, int flags) {
    REAL(EventfdFn, eventfd);
    return Watched(real(initial, flags));
}

int signalfd(int fd, const sigset_t* mask, int flags) {
    REAL(SignalfdFn, signalfd);
    return Watched(real(fd, mask, flags));
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    REAL(PthreadCreateFn, pthread_create);
    const int result = real(thread, attributes, start, argument);
    if (result == 0)
        __atomic_add_fetch(&threads, 1, __ATOMIC_RELAXED);
    return result;
}

// Written with the system calls themselves: the process's own descriptors are all given
// back by now, and the count must not count itself.
__attribute__((destructor)) static void Report(void) {
    const char* file = getenv("KALVIX_WATCH_DESCRIPTORS");
    if (file == NULL)
        return;
    char text[160];
    const int length =
        snprintf(text, sizeof text, "most %ld\nrefused %ld\ncalls %ld\nthreads %ld\n", most,
                 refused, calls, threads);
    const int fd =
        (int)syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Die(file);
    if (write(fd, text, (size_t)length) != length)
        Die(file);
    close(fd);
}
