#!/usr/bin/env bash
# Builds kalvix and its tests into build/ (or the directory given as $1); -DBUILD_TESTING=OFF
# builds the program alone.
# KALVIX_WERROR=ON in the environment makes warnings errors (CI does this); the
# option is passed on every configure so that a value cached by an earlier run
# never lingers. Further arguments go to cmake and win over it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVIX_WERROR="${KALVIX_WERROR:-OFF}" \
    -DBUILD_TESTING=ON "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
