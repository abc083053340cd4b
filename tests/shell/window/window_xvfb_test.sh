#!/usr/bin/env bash
# The window under a real X server: its place and client size, the colours as drawn, and
# a command-line error that shows the error box and then the window.
# Usage: window_xvfb_test.sh KALVIX ARTIFACT_DIR
set -euo pipefail

kalvix=$1
artifacts=$2
skip=77

if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed" >&2
    exit $skip
fi
for tool in xwininfo xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
mkdir -p "$artifacts"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Waits for a visible window whose title is exactly $1 and prints its id.
find_window() {
    for _ in $(seq 100); do
        if id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [[ -n $id ]]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The colour of the screenshot at x, y, as six hex digits.
colour_at() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

expect_colour() {
    local shot=$1 x=$2 y=$3 want=$4 what=$5 got
    got=$(colour_at "$shot" "$x" "$y")
    [[ ${got^^} == "$want" ]] || fail "$what at $x,$y is #$got, not #$want"
}

# 1. The interactive window.
"$kalvix" >"$work/window.out" 2>&1 &
pids+=($!)
window=$(find_window "Kalvix Renamer v 1.1") || { fail "no window"; exit 1; }
sleep 0.5  # let the first paint reach the screen
info=$(xwininfo -id "$window")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
[[ $(field "Absolute upper-left X") == 222 ]] || fail "left is $(field "Absolute upper-left X")"
[[ $(field "Absolute upper-left Y") == 109 ]] || fail "top is $(field "Absolute upper-left Y")"
[[ $(field "Width") == 208 ]] || fail "width is $(field "Width")"
[[ $(field "Height") == 320 ]] || fail "height is $(field "Height")"

shot=$artifacts/window.png
import -window root "$shot"
convert "$shot" -crop 208x320+222+109 +repage "$artifacts/window-only.png"
left=222 top=109
# The panel around the check boxes and the button, in the window's blue violet.
expect_colour "$shot" $((left + 2)) $((top + 250)) 4E40AA "panel"
expect_colour "$shot" $((left + 205)) $((top + 318)) 4E40AA "panel"
# The list's grey, beside the short names of its rows and below the frame's line.
expect_colour "$shot" $((left + 150)) $((top + 22 + 17 * 2 + 8)) AEAEAE "directory list"
# The list's plain one-pixel frame is black.
expect_colour "$shot" $((left + 100)) $((top + 22)) 000000 "list frame"
# The Start caption in yellow on the panel; antialiased glyphs are yellow only near enough.
yellow=$(convert "$shot" -crop 193x22+$((left + 8))+$((top + 290)) +repage -fuzz 25% -fill black \
    +opaque '#FFFF00' -fill white -opaque '#FFFF00' -format '%[fx:round(mean*w*h)]' info:)
((yellow > 20)) || fail "the Start caption shows $yellow yellow pixels"
kill "${pids[-1]}"

# 2. A command line whose directory is missing: the error box, then the window.
"$kalvix" r o "$work/missing" >"$work/error.out" 2>&1 &
pids+=($!)
app=${pids[-1]}
box=$(find_window kalvix) || { fail "no error box"; exit 1; }
sleep 0.3
import -window root "$artifacts/error-box.png"
if xdotool search --onlyvisible --name "^Kalvix Renamer v 1.1\$" >/dev/null 2>&1; then
    fail "the window is shown before the box is closed"
fi
xdotool windowfocus --sync "$box" key Return
find_window "Kalvix Renamer v 1.1" >/dev/null || fail "no window after the error box"
kill -0 "$app" 2>/dev/null || fail "the program ended after the error"
[[ ! -s $work/error.out ]] || fail "output: $(cat "$work/error.out")"

if ((failures)); then
    echo "$failures check(s) failed; screenshots in $artifacts" >&2
    exit 1
fi
echo "window checks passed; screenshots in $artifacts"
