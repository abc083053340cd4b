// A failed invariant in a fuzz target: report it and abort, which libFuzzer records
// as a crash and keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

#define KALVIX_FUZZ_CHECK(condition)                                                               \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
