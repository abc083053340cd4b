#!/usr/bin/env bash
# The program never leaves the X server without a client while it starts. A server
# resets when its last client leaves and drops a client that connects meanwhile, so a
# display probe closed before Qt's own connection exists fails a start now and then.
# Here the server ends at that moment instead (-terminate), so such a start fails every
# time. The test itself connects only once the program holds a connection.
# Usage: xvfb_last_client_test.sh KALVIX
set -euo pipefail

kalvix=$1
# shellcheck source=../../../support/xvfb.sh
source "$(dirname "$0")/../../../support/xvfb.sh"

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'end_xvfb_test "$work/kalvix.out"' EXIT
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# The server's open sockets: the ones it listens on, and one for each client.
sockets() {
    find "/proc/$xvfb_pid/fd" -lname 'socket:*' 2>/dev/null | wc -l
}

# Each start on a server of its own, which ends when its last client leaves: the
# window, and the error box of a command line whose directory is missing.
for start in window "error box"; do
    start_xvfb -terminate
    listening=$(sockets)
    if [[ $start == window ]]; then
        "$kalvix" >"$work/kalvix.out" 2>&1 &
        title=${KALVIX_CAPTION:?the window caption, set by ctest}
    else
        "$kalvix" r o "$work/missing" >"$work/kalvix.out" 2>&1 &
        title=kalvix
    fi
    app=$!
    connected() { (($(sockets) > listening)); }
    poll "$app" connected || { echo "FAIL: $start: never connected: $poll_failure" >&2; exit 1; }
    shown() { xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; }
    poll "$app" shown || { echo "FAIL: $start: not shown: $poll_failure" >&2; exit 1; }
    kill "$app"
    wait "$app" 2>/dev/null || true
    # With its last client gone, the server ends.
    wait_for_exit "$xvfb_pid" || { echo "FAIL: Xvfb -terminate did not end" >&2; exit 1; }
    wait "$xvfb_pid" 2>/dev/null || true
    rm -f "$work/display"
    echo "ok   $start: shown, and the server kept a client throughout"
done
