// Preloaded into kalvix by the tests (LD_PRELOAD) to make a race or a signal happen at
// one chosen point of a run, every time, instead of hoping for it.
//
//   KALVIX_HOOK_SWAP_NAME, KALVIX_HOOK_SWAP_TARGET: after the first successful rename
//     (rename, renameat, renameat2) whose new name ends in the component SWAP_NAME, that
//     entry is moved aside to SWAP_NAME.moved and a symbolic link to SWAP_TARGET takes
//     its place, in the same directory. Once a run.
//   KALVIX_HOOK_SIGNAL_AFTER=mkdirat|linkat: SIGTERM is raised after the first
//     successful call of that function. Once a run.
//   KALVIX_HOOK_KILL_AFTER=mkdirat|linkat, KALVIX_HOOK_KILL_COUNT=N: SIGKILL, which nothing
//     defers, after the Nth successful call of that function (the first without a count):
//     the process dies between the steps of a rename made in two.
//
// A hook that cannot do its part ends the process with status 125 and says why, so a
// test cannot pass by not racing.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef int RenameFn(const char*, const char*);
typedef int RenameatFn(int, const char*, int, const char*);
typedef int Renameat2Fn(int, const char*, int, const char*, unsigned int);
typedef int MkdiratFn(int, const char*, mode_t);
typedef int LinkatFn(int, const char*, int, const char*, int);

static void Die(const char* what) {
    fprintf(stderr, "race_hook: %s: %s\n", what, strerror(errno));
    _exit(125);
}

// The next definition of `name` after this library's; memcpy because ISO C has no cast
// from an object pointer to a function pointer.
static void Next(const char* name, void* function, size_t size) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == NULL) {
        fprintf(stderr, "race_hook: no %s to interpose\n", name);
        _exit(125);
    }
    memcpy(function, &symbol, size);
}

#define REAL(type, name)      \
    static type* real = NULL; \
    if (real == NULL)         \
    Next(#name, &real, sizeof real)

static int RealRenameat(int fromFd, const char* from, int toFd, const char* to) {
    REAL(RenameatFn, renameat);
    return real(fromFd, from, toFd, to);
}

static void AfterRename(int directoryFd, const char* to) {
    static int swapped = 0;
    const char* name = getenv("KALVIX_HOOK_SWAP_NAME");
    const char* target = getenv("KALVIX_HOOK_SWAP_TARGET");
    if (swapped || name == NULL || target == NULL)
        return;
    const char* slash = strrchr(to, '/');
    if (strcmp(slash ? slash + 1 : to, name) != 0)
        return;
    swapped = 1;
    const int saved = errno;
    // Appended to the last component, so the entry stays in its directory.
    const size_t length = strlen(to);
    char* moved = malloc(length + sizeof ".moved");
    if (moved == NULL)
        Die("malloc");
    memcpy(moved, to, length);
    memcpy(moved + length, ".moved", sizeof ".moved");
    if (RealRenameat(directoryFd, to, directoryFd, moved) != 0)
        Die("moving the renamed entry aside");
    if (symlinkat(target, directoryFd, to) != 0)
        Die("putting the link in its place");
    free(moved);
    errno = saved;
}

static void KillAfter(const char* function) {
    static long calls = 0;
    const char* which = getenv("KALVIX_HOOK_KILL_AFTER");
    if (which == NULL || strcmp(which, function) != 0)
        return;
    const char* count = getenv("KALVIX_HOOK_KILL_COUNT");
    if (++calls >= (count != NULL ? atol(count) : 1))
        raise(SIGKILL);
}

static void AfterCall(const char* function) {
    static int raised = 0;
    KillAfter(function);
    const char* which = getenv("KALVIX_HOOK_SIGNAL_AFTER");
    if (raised || which == NULL || strcmp(which, function) != 0)
        return;
    raised = 1;
    const int saved = errno;
    if (raise(SIGTERM) != 0)
        Die("raise");
    errno = saved;
}

int rename(const char* from, const char* to) {
    REAL(RenameFn, rename);
    const int result = real(from, to);
    if (result == 0)
        AfterRename(AT_FDCWD, to);
    return result;
}

int renameat(int fromFd, const char* from, int toFd, const char* to) {
    const int result = RealRenameat(fromFd, from, toFd, to);
    if (result == 0)
        AfterRename(toFd, to);
    return result;
}

int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) {
    REAL(Renameat2Fn, renameat2);
    const int result = real(fromFd, from, toFd, to, flags);
    if (result == 0)
        AfterRename(toFd, to);
    return result;
}

int mkdirat(int directoryFd, const char* path, mode_t mode) {
    REAL(MkdiratFn, mkdirat);
    const int result = real(directoryFd, path, mode);
    if (result == 0)
        AfterCall("mkdirat");
    return result;
}

int linkat(int fromFd, const char* from, int toFd, const char* to, int flags) {
    REAL(LinkatFn, linkat);
    const int result = real(fromFd, from, toFd, to, flags);
    if (result == 0)
        AfterCall("linkat");
    return result;
}
