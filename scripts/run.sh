#!/usr/bin/env bash
# Installs what is missing, builds, and runs kalvix with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" build >&2
exec "$root/build/kalvix" "$@"
