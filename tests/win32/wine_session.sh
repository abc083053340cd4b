#!/usr/bin/env bash
# The Windows tests' Wine: one prefix for root and one for the user nobody in a temporary
# folder, a persistent wineserver for each (a Wine start without one costs seconds), and
# a private Xvfb for the boxes the tests open and close themselves.
# Usage: wine_session.sh start|stop STATE_DIRECTORY
set -euo pipefail
action=$1 state=$2
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all

as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$root/nobody" "$@"
}

# Wine starts its services and the desktop's explorer on first need, and they keep the
# output of the program that needed them: ctest would wait for them to end. So they are
# started here, and the desktop, which ends with its last program, is held open by one
# that stays, minimized, for the whole session.
# Counted, as the other prefix's may be shown already.
about_windows() {
    xwininfo -root -tree | grep -c '"About Wine' || true
}

start_services() {
    local before end=$((SECONDS + 60))
    before=$(about_windows)
    wineboot
    wine start /min winver.exe
    until (($(about_windows) > before)); do
        ((SECONDS < end)) || { echo "Wine showed no window" >&2; return 1; }
        sleep 0.2
    done
}

stop() {
    [[ -s $state/root ]] || return 0
    root=$(<"$state/root")
    WINEPREFIX=$root/prefix wineserver -k 2>/dev/null || true
    as_nobody env WINEPREFIX="$root/nobody/prefix" wineserver -k 2>/dev/null || true
    [[ -s $state/xvfb.pid ]] && kill "$(<"$state/xvfb.pid")" 2>/dev/null || true
    rm -rf "$root" "$state"
}

if [[ $action == stop ]]; then
    stop
    exit 0
fi

for tool in wine wineserver wineboot Xvfb xwininfo setpriv; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
[[ -f /usr/share/wine/fonts/marlett.ttf ]] || { echo "fonts-wine's Marlett is missing" >&2; exit 1; }
stop
mkdir -p "$state"
root=$(mktemp -d "${TMPDIR:-/tmp}/kalvix-wine.XXXXXX")
chmod 0755 "$root"
echo "$root" >"$state/root"

# Debian's Wine looks for its own fonts beside its libraries, where they are not: without
# Marlett the title bar's buttons show letters ("r" for the close button). fonts-wine's
# Marlett goes into the prefix's Fonts folder, which Wine reads at its start.
install_marlett() {
    cp /usr/share/wine/fonts/marlett.ttf "$1/drive_c/windows/Fonts/"
}

start() {
    work=$root
    # shellcheck source=../support/xvfb.sh
    source "$here/../support/xvfb.sh"
    start_xvfb
    echo "$DISPLAY" >"$state/display"
    echo "$xvfb_pid" >"$state/xvfb.pid"

    # The persistent server first: once wineboot has started one, another cannot start.
    # The server that made the prefix leaves Wine's services hung (each window then
    # waits ten seconds for RpcSs), so a second one takes over.
    mkdir "$root/prefix"
    WINEPREFIX=$root/prefix wineserver -p
    WINEPREFIX=$root/prefix wineboot --init
    install_marlett "$root/prefix"
    WINEPREFIX=$root/prefix wineserver -k
    WINEPREFIX=$root/prefix wineserver -p
    WINEPREFIX=$root/prefix start_services

    # Wine as root enters every directory: the permission cases run as nobody, in a prefix
    # that nobody owns.
    mkdir -p "$root/nobody/prefix"
    chown -R nobody:nogroup "$root/nobody"
    as_nobody env WINEPREFIX="$root/nobody/prefix" wineserver -p
    as_nobody env WINEPREFIX="$root/nobody/prefix" DISPLAY="$DISPLAY" wineboot --init
    as_nobody bash -c "$(declare -f install_marlett); install_marlett '$root/nobody/prefix'"
    as_nobody env WINEPREFIX="$root/nobody/prefix" wineserver -k
    as_nobody env WINEPREFIX="$root/nobody/prefix" wineserver -p
    as_nobody env WINEPREFIX="$root/nobody/prefix" DISPLAY="$DISPLAY" bash -c \
        "$(declare -f about_windows start_services); start_services"
}

# What stays behind (the servers, Wine's own services) must hold none of ctest's output,
# or ctest would wait for them: everything started goes to a log of its own.
# In the background, as a condition would turn set -e off inside it; in a process group of
# its own (set -m), as ctest ends a test's group, the X server with it, when the test ends.
set -m
start </dev/null >"$root/session.log" 2>&1 &
if ! wait $!; then
    cat "$root/session.log" >&2
    stop
    exit 1
fi
