# shellcheck shell=bash
# Helpers for the tests that drive a program under a private Xvfb; sourced, not run.
# The caller sets `work` to a scratch directory of its own and removes it on exit.

# The screen every such test uses.
xvfb_width=1024 xvfb_height=768

# How long one step may take: long enough for a sanitized build on a machine busy with
# the rest of the suite. A step whose program has ended fails at once instead.
step_seconds=60

# Why the last `poll` failed.
poll_failure=''

# Starts Xvfb on a display it picks itself, sets DISPLAY and xvfb_pid, and logs to
# $work/xvfb.log. By default an X server resets when its last client leaves and drops a
# client that connects meanwhile: every short xdotool call would race the program under
# test, so the server never resets (-noreset). Arguments after it go to Xvfb and win.
start_xvfb() {
    local dir=${work:?no scratch directory} end=$((SECONDS + step_seconds))
    Xvfb -displayfd 3 -screen 0 "${xvfb_width}x${xvfb_height}x24" -nolisten tcp -noreset "$@" \
        3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    until [[ -s $dir/display ]]; do
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            return 1
        fi
        if ((SECONDS >= end)); then
            echo "Xvfb reported no display within $step_seconds s" >&2
            return 1
        fi
        sleep 0.1
    done
    DISPLAY=":$(head -n1 "$dir/display")"
    export DISPLAY
}

# Runs COMMAND... every tenth of a second until it succeeds, for at most step_seconds;
# fails at once when the process PID or the X server has ended. Sets poll_failure.
poll() {
    local pid=$1 end=$((SECONDS + step_seconds))
    shift
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null; then
            poll_failure="the program ended"
            return 1
        fi
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            poll_failure="the X server ended"
            return 1
        fi
        if ((SECONDS >= end)); then
            poll_failure="nothing within $step_seconds s"
            return 1
        fi
        sleep 0.1
    done
}

# Waits for the process PID to end, for at most step_seconds.
wait_for_exit() {
    local pid=$1 end=$((SECONDS + step_seconds))
    while kill -0 "$pid" 2>/dev/null; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}

# Prints each FILE that holds anything, under its name: what the programs of a failed
# test wrote. Xvfb's notes on the displays it found taken while choosing one are left out.
print_logs() {
    local file
    for file in "$@"; do
        [[ -s $file ]] || continue
        echo "--- $(basename "$file"):"
        grep -v -e '^_XSERVTransSocketUNIXCreateListener: \.\.\.SocketCreateListener() failed$' \
            -e '^_XSERVTransMakeAllCOTSServerListeners: server already running$' "$file" || true
    done >&2
}

# The EXIT trap of such a test: on a failure, what LOG... and the X server wrote; then
# every process it started in the background is ended and its scratch directory removed.
end_xvfb_test() {
    local status=$? pid
    ((status == 0)) || print_logs "$@" "$work/xvfb.log"
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# A failed check, counted in `failures`; the test goes on to its other checks.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Whether a visible window's title is exactly $1; its id goes to `window`.
window=''
visible() {
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [[ -n $window ]]
}

# The colour of the screenshot $1 at x, y, as six hex digits.
colour_at() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

# Fails the check `what` unless the screenshot shows colour `want` at x, y.
expect_colour() {
    local shot=$1 x=$2 y=$3 want=$4 what=$5 got
    got=$(colour_at "$shot" "$x" "$y")
    [[ ${got^^} == "$want" ]] || fail "$what at $x,$y is #$got, not #$want"
}
