#!/usr/bin/env bash
# A dry run that fails never opens the window, even with a display: on a private Xvfb the
# failing run without --dry-run shows its error box (so the display and the search for
# windows work), then each failing dry run ends by itself with exit 1 and its one line,
# without loading the window's module or Qt, and no window appears while it runs.
# Usage: dry_run_display_test.sh KALVIX
set -euo pipefail

kalvix=$1
# shellcheck source=../support/xvfb.sh
source "$(dirname "$0")/../support/xvfb.sh"

for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'end_xvfb_test "$work/run.err"' EXIT
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
start_xvfb

# Any visible window on the display with a name or a class; the root window has neither.
any_window() {
    [[ -n $(xdotool search --onlyvisible --name '.' 2>/dev/null | head -n1) ]] ||
        [[ -n $(xdotool search --onlyvisible --class '.' 2>/dev/null | head -n1) ]]
}

# 1. Without --dry-run the failure is shown in the box titled with the program's name.
"$kalvix" r o "$work/missing" >/dev/null 2>"$work/run.err" &
app=$!
poll "$app" visible kalvix || { fail "no error box without --dry-run: $poll_failure"; exit 1; }
kill "$app"
wait "$app" 2>/dev/null || true
poll "$xvfb_pid" eval '! any_window' || { fail "the error box stayed: $poll_failure"; exit 1; }

# 2. The dry runs: a missing directory, and a file where the directory should be. The
# loader's trace (LD_DEBUG=files) names every library the run loads.
: >"$work/file"
for directory in "$work/missing" "$work/file"; do
    case $directory in
        */missing) text="File not found" ;;
        *) text="I/O error 267 (Not a directory)" ;;
    esac
    LD_DEBUG=files "$kalvix" --dry-run r o "$directory" >"$work/run.out" 2>"$work/run.err" &
    app=$!
    seen=no end=$((SECONDS + step_seconds))
    while kill -0 "$app" 2>/dev/null && ((SECONDS < end)); do
        if any_window; then
            seen=yes
            break
        fi
        sleep 0.05
    done
    [[ $seen == no ]] || kill "$app" 2>/dev/null || true
    if ! wait_for_exit "$app"; then
        fail "--dry-run $directory did not end by itself (a box waiting for OK?)"
        kill "$app" 2>/dev/null || true
    fi
    status=0
    wait "$app" || status=$?
    [[ $seen == no ]] || fail "--dry-run $directory showed a window"
    ((status == 1)) || fail "--dry-run $directory: exit $status, not 1"
    [[ ! -s $work/run.out ]] || fail "--dry-run $directory wrote $(cat "$work/run.out")"
    grep -q 'libc\.so' "$work/run.err" || fail "no trace of the loader for $directory"
    loaded=$(grep -oE '(kalvix-window|libQt)[^ ]*' "$work/run.err" | sort -u | tr '\n' ' ' || true)
    [[ -z $loaded ]] || fail "--dry-run $directory loaded $loaded"
    lines=$(grep -vE '^ *[0-9]+:' "$work/run.err" || true)
    [[ $lines == "kalvix: $directory: $text." ]] ||
        fail "--dry-run $directory wrote $lines, not kalvix: $directory: $text."
done

((failures == 0)) || exit 1
echo "PASS: a failing dry run loads no window and shows none; the failing run shows its box"
