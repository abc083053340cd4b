#!/usr/bin/env bash
# Runs a Windows program under the test session's Wine (wine_session.sh): the emulator
# ctest puts before every Windows test. Usage: wine_run.sh STATE_DIRECTORY PROGRAM [ARG]...
set -euo pipefail
state=$1
shift
if [[ ! -s $state/root ]]; then
    echo "no Wine session: the wine_start test sets one up" >&2
    exit 1
fi
root=$(<"$state/root")
export WINEPREFIX=$root/prefix WINEDEBUG=-all DISPLAY
DISPLAY=$(<"$state/display")
exec wine "$@"
