#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then the same suite
# under the sanitizers, the fuzz targets for a short while, and the Windows build's suite
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests compare the program's English lines; those of its Russian messages set their
# locale themselves, as the Windows suite sets one for each test.
export LC_ALL=C.UTF-8
unset LANGUAGE
scripts/deps.sh
scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer; the
# sources' formatting (label style), checked above, needs no second look.
# Qt's system libraries keep caches they never free: tests/sanitizer/lsan.supp.
scripts/build.sh build-asan -DKALVIX_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 900 \
    --label-exclude '^style$'

# The walk's threads under ThreadSanitizer: the engine, the command line and the robustness
# suite, whose runs of the executable walk on eight threads. The tests labelled qt (the
# window, the about box) stay out, as Qt's own code is not built for it.
scripts/build.sh build-tsan -DKALVIX_SANITIZE_THREAD=ON
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" --timeout 900 \
    --label-exclude '^(qt|style)$'

# The fuzz targets, briefly; scripts/fuzz.sh SECONDS runs them longer.
scripts/fuzz.sh "${KALVIX_FUZZ_SECONDS:-30}"

# The Windows build, cross-built with mingw-w64, and its suite under Wine; its end-to-end
# test compares its renames with those of the Linux build above.
scripts/build-windows.sh build-windows -DKALVIX_LINUX_KALVIX="$PWD/build/kalvix"
ctest --test-dir build-windows --output-on-failure --parallel "$(nproc)" --timeout 600
