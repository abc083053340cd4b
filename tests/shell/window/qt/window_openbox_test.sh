#!/usr/bin/env bash
# The window's keys and its place under a window manager, with real keys under Xvfb and
# openbox: Enter (Return and keypad Enter) presses Start wherever the focus is, once while
# held, and not in the open drop-down list; F1 held opens nothing until it is released,
# then one box. At twice the scale the whole frame, title bar included, and the about box
# are on the screen.
# Usage: window_openbox_test.sh WINDOW_SHOW KALVIX
set -euo pipefail

show=$1
kalvix=$2
caption=${KALVIX_CAPTION:?the window caption, set by ctest}
# shellcheck source=../../../support/xvfb.sh
source "$(dirname "$0")/../../../support/xvfb.sh"

for tool in Xvfb xdotool xprop xwininfo openbox; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'end_xvfb_test "$work/openbox.log" "$work/show.out" "$work/scaled.out"' EXIT
start_xvfb
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
managed() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
poll "$!" managed || { fail "openbox did not start: $poll_failure"; exit 1; }

# A run of the window renames the tree's Ель to El; `fresh` puts Ель back.
tree=$work/tree
mkdir "$tree"
fresh() { rm -f "$tree/El" && : >"$tree/Ель"; }
renamed() { [[ -e $tree/El && ! -e $tree/Ель ]]; }
fresh

"$show" "$tree" >"$work/show.out" 2>&1 &
app=$!
poll "$app" visible "$caption" || { fail "no window: $poll_failure"; exit 1; }
form=$window
# Gives window $1 the keyboard.
activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true; }
activate "$form"
focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$form" ]]; }
poll "$app" focused || fail "the window did not take the keyboard: $poll_failure"

# Enter and keypad Enter on the list, then on the volume selector and each check box.
for keys in "Return" "KP_Enter" "Tab Return" "Tab KP_Enter" "Tab Return"; do
    # shellcheck disable=SC2086 # the keys are words
    xdotool key --delay 50 $keys
    poll "$app" renamed || fail "$keys: Start was not pressed: $poll_failure"
    fresh
done
xdotool key Tab  # back on the list

# Held down, Enter presses Start once: its repeats press nothing until it is released.
xdotool keydown Return
poll "$app" renamed || fail "held Enter: Start was not pressed: $poll_failure"
fresh
sleep 1.5
xdotool keyup Return
sleep 0.5
renamed && fail "the repeats of a held Enter pressed Start again"
xdotool key Return
poll "$app" renamed || fail "Enter after the release: Start was not pressed: $poll_failure"
fresh

# In the open drop-down list Enter chooses the row and starts nothing.
xdotool key Tab alt+Down
class=$(xprop -id "$form" WM_CLASS | sed 's/.*, "//; s/"$//')
popup() { xdotool search --onlyvisible --class "^$class\$" 2>/dev/null | grep -vqx "$form"; }
poll "$app" popup || fail "the volume list did not open: $poll_failure"
xdotool key Return
sleep 1
renamed && fail "Enter in the open volume list pressed Start"
popup && fail "Enter did not close the volume list"

# F1 held down opens nothing, however long, until it is released; then one box. The
# program stops for a while in between, as on a loaded server.
boxes() { xdotool search --onlyvisible --name '^Information$' 2>/dev/null | wc -l; }
xdotool keydown F1
sleep 0.7
kill -STOP "$app"
sleep 0.5
kill -CONT "$app"
sleep 0.8
(($(boxes) == 0)) || fail "F1 held opened the about box before its release"
xdotool keyup F1
one_box() { (($(boxes) == 1)); }
poll "$app" one_box || fail "F1 released opened $(boxes) boxes: $poll_failure"
sleep 0.5
(($(boxes) == 1)) || fail "F1 released opened $(boxes) boxes"
visible Information && activate "$window"
xdotool key Escape
no_box() { (($(boxes) == 0)); }
poll "$app" no_box || fail "Esc did not close the about box: $poll_failure"
kill "$app" 2>/dev/null || fail "the window ended by itself"
wait "$app" 2>/dev/null || true

# Whether the window $1's frame, as the window manager drew it, lies inside the screen.
frame=''
on_screen() {
    local extents left right top bottom x y w h info
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p')
    [[ -n $extents ]] || return 1
    IFS=', ' read -r left right top bottom <<<"$extents"
    info=$(xwininfo -id "$1")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    frame="$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))"
    ((x - left >= 0 && y - top >= 0 && x + w + right <= xvfb_width &&
        y + h + bottom <= xvfb_height))
}

# At twice the scale the window, 416 x 640 inside its frame, would reach past the
# screen's bottom: the whole frame is moved up to end there. Its about box, taller than
# the screen at that scale, is kept on it.
QT_SCALE_FACTOR=2 "$kalvix" >"$work/scaled.out" 2>&1 &
app=$!
poll "$app" visible "$caption" || { fail "no scaled window: $poll_failure"; exit 1; }
form=$window
placed() { on_screen "$form"; }
poll "$app" placed || fail "the scaled window's frame $frame is not on the screen: $poll_failure"
activate "$form"
poll "$app" focused || fail "the scaled window did not take the keyboard: $poll_failure"
xdotool key F1
poll "$app" visible Information || { fail "no scaled about box: $poll_failure"; exit 1; }
box=$window
box_placed() { on_screen "$box"; }
poll "$app" box_placed || fail "the scaled about box's frame $frame is not on the screen: $poll_failure"
activate "$box"
xdotool key Return
poll "$app" no_box || fail "Enter did not close the scaled about box: $poll_failure"
kill "$app" 2>/dev/null || fail "the scaled program ended by itself"
wait "$app" 2>/dev/null || true

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "keys and placement under openbox: checks passed"
