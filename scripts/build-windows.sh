#!/usr/bin/env bash
# Cross-builds kalvix.exe and its tests for Windows into build-windows/ (or the directory
# given as $1) with mingw-w64. KALVIX_WERROR=ON in the environment makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
shift || true
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DKALVIX_WERROR="${KALVIX_WERROR:-OFF}" -DBUILD_TESTING=ON "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
