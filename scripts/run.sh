#!/usr/bin/env bash
# Installs what building and running need when it is missing, builds the program without
# its tests, and runs kalvix with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
"$root/scripts/build.sh" build -DBUILD_TESTING=OFF >&2
exec "$root/build/kalvix" "$@"
