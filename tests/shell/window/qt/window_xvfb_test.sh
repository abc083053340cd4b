#!/usr/bin/env bash
# The window under a real X server: its place and client size, the colours as drawn, its
# icon, a command-line error that shows the error box and then the window, its place at
# twice the scale, and under openbox a title bar with the close button only.
# Usage: window_xvfb_test.sh KALVIX ARTIFACT_DIR
set -euo pipefail

kalvix=$1
artifacts=$2
caption=${KALVIX_CAPTION:?the window caption, set by ctest}
# shellcheck source=../../../support/xvfb.sh
source "$(dirname "$0")/../../../support/xvfb.sh"

for tool in Xvfb xwininfo xprop xdotool import convert identify openbox; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done
mkdir -p "$artifacts"

work=$(mktemp -d)
trap 'end_xvfb_test "$work/window.out" "$work/error.out" "$work/error.err" "$work/scaled.out" \
    "$work/openbox.log" "$work/managed.out"' EXIT

start_xvfb
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# Whether a screenshot of the screen, taken now into $1, shows colour $4 at $2, $3.
screen_shows() {
    local got
    import -window root "$1" && got=$(colour_at "$1" "$2" "$3") && [[ ${got^^} == "$4" ]]
}

# Whether a screenshot, taken now into $1, shows more than a flat background in $2.
area_painted() {
    import -window root "$1" && (($(identify -format '%k' "$1[$2]") > 16))
}

# 1. The interactive window.
"$kalvix" >"$work/window.out" 2>&1 &
app=$!
poll "$app" visible "$caption" || { fail "no window: $poll_failure"; exit 1; }
info=$(xwininfo -id "$window")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
[[ $(field "Absolute upper-left X") == 222 ]] || fail "left is $(field "Absolute upper-left X")"
[[ $(field "Absolute upper-left Y") == 109 ]] || fail "top is $(field "Absolute upper-left Y")"
[[ $(field "Width") == 208 ]] || fail "width is $(field "Width")"
[[ $(field "Height") == 320 ]] || fail "height is $(field "Height")"

shot=$artifacts/window.png
left=222 top=109
# The window is mapped before it is painted: wait for the panel's colour, which the
# whole window is drawn with in one go.
poll "$app" screen_shows "$shot" $((left + 2)) $((top + 250)) 4E40AA ||
    echo "the panel's colour did not appear: $poll_failure" >&2
convert "$shot" -crop 208x320+222+109 +repage "$artifacts/window-only.png"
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
# The program's icon for the title bar and the taskbar, from 16 pixels to the 128 that Qt
# sends at most, and its class for the desktop.
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[[ $icons == "Icon (16 x 16) "*"Icon (128 x 128) " ]] || fail "_NET_WM_ICON holds $icons"
[[ $(xprop -id "$window" WM_CLASS) == 'WM_CLASS(STRING) = "kalvix", "kalvix"' ]] ||
    fail "$(xprop -id "$window" WM_CLASS)"
kill "$app" 2>/dev/null || fail "the program ended by itself"
wait "$app" 2>/dev/null || true
# Its window goes with its connection; part 2 must not take it for the next one's.
gone() { ! visible "$caption"; }
poll "$xvfb_pid" gone || fail "the first window stays after its program ended: $poll_failure"

# 2. A command line whose directory is missing: the error box, then the window; the
# error's line goes to standard error all the same.
"$kalvix" r o "$work/missing" >"$work/error.out" 2>"$work/error.err" &
app=$!
poll "$app" visible kalvix || { fail "no error box: $poll_failure"; exit 1; }
box=$window
eval "$(xdotool getwindowgeometry --shell "$box")"
poll "$app" area_painted "$artifacts/error-box.png" "${WIDTH}x${HEIGHT}+${X}+${Y}" ||
    fail "the error box is not drawn: $poll_failure"
if visible "$caption"; then
    fail "the window is shown before the box is closed"
fi
xdotool windowfocus --sync "$box" key Return
poll "$app" visible "$caption" || fail "no window after the error box: $poll_failure"
kill -0 "$app" 2>/dev/null || fail "the program ended after the error"
[[ ! -s $work/error.out ]] || fail "output: $(cat "$work/error.out")"
[[ $(cat "$work/error.err") == "kalvix: $work/missing: File not found." ]] ||
    fail "standard error: $(cat "$work/error.err")"

kill "$app" 2>/dev/null || fail "the program ended after the error"
wait "$app" 2>/dev/null || true
poll "$xvfb_pid" gone || fail "the window stays after its program ended: $poll_failure"

# 3. At twice the scale the window, 416 x 640 at 444, 218, would reach past the screen's
# bottom: it is moved up to end there.
QT_SCALE_FACTOR=2 "$kalvix" >"$work/scaled.out" 2>&1 &
app=$!
poll "$app" visible "Kalvix Renamer v 1.1" || fail "no scaled window: $poll_failure"
info=$(xwininfo -id "$window")
placed="$(field "Absolute upper-left X"),$(field "Absolute upper-left Y") $(field Width)x$(field Height)"
[[ $placed == "444,128 416x640" ]] || fail "the scaled window is at $placed, not 444,128 416x640"
kill "$app" 2>/dev/null || fail "the scaled program ended by itself"
wait "$app" 2>/dev/null || true
poll "$xvfb_pid" gone || fail "the scaled window stays after its program ended: $poll_failure"

# 4. Under openbox: hints for a title bar with the close button only, which openbox
# honours but for minimising, which it always allows; the frame's corner at 222, 109.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
managed() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
poll "$!" managed || fail "openbox did not start: $poll_failure"
"$kalvix" >"$work/managed.out" 2>&1 &
app=$!
poll "$app" visible "Kalvix Renamer v 1.1" || fail "no window under openbox: $poll_failure"
extents=''
framed() { extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p') && [[ -n $extents ]]; }
poll "$app" framed || fail "openbox did not frame the window: $poll_failure"
# Motif hints: functions MOVE 0x4, CLOSE 0x20, and neither MINIMIZE 0x8 nor MAXIMIZE 0x10;
# decorations neither MINIMIZE 0x20 nor MAXIMIZE 0x40.
read -r _ functions decorations _ < <(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.* = //; s/,//g')
((functions & 0x4 && functions & 0x20 && !(functions & 0x18))) || fail "Motif functions $functions"
((!(decorations & 0x60))) || fail "Motif decorations $decorations"
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
[[ $actions == *_NET_WM_ACTION_CLOSE* ]] || fail "openbox offers no close button: $actions"
for action in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE FULLSCREEN; do
    [[ $actions != *_NET_WM_ACTION_$action* ]] || fail "openbox offers $action: $actions"
done
IFS=', ' read -r left _ top _ <<<"$extents"
info=$(xwininfo -id "$window")
corner="$(($(field "Absolute upper-left X") - left)),$(($(field "Absolute upper-left Y") - top))"
[[ $corner == 222,109 ]] || fail "the frame's corner is at $corner, not 222,109"

if ((failures)); then
    echo "$failures check(s) failed; screenshots in $artifacts" >&2
    exit 1
fi
echo "window checks passed; screenshots in $artifacts"
