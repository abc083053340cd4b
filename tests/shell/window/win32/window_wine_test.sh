#!/usr/bin/env bash
# The real kalvix.exe's window under the Wine session's Xvfb (tests/win32/wine_session.sh):
# its place, client size, colours and close button from a screenshot, and Start, clicked
# with the mouse, renaming a small tree on C:, first where every start shows, then in a
# directory opened by a click on its row. Then, under a window manager, which gives the
# window the keyboard: F1 opens the about box, Enter closes it, Alt+F4 closes the window
# and the program ends with status 0.
# Usage: window_wine_test.sh KALVIX_EXE STATE_DIRECTORY ARTIFACT_DIR
set -euo pipefail
caption=${KALVIX_CAPTION:?the window caption, set by ctest}
kalvix=$1 state=$2 artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../../support/xvfb.sh
source "$here/../../../support/xvfb.sh"

for tool in xdotool xwininfo xprop import convert identify openbox; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done
[[ -s $state/root ]] || { echo "FAIL: no Wine session in $state" >&2; exit 1; }
root=$(<"$state/root")
DISPLAY=$(<"$state/display")
export DISPLAY
xvfb_pid=$(<"$state/xvfb.pid")
drive_c=$root/prefix/drive_c
mkdir -p "$artifacts"

work=$(mktemp -d)
app='' manager=''
cleanup() {
    local status=$?
    ((status == 0)) || print_logs "$work/kalvix.out" "$work/openbox.log"
    [[ -n $app ]] && kill "$app" 2>/dev/null
    # The session's later tests run without a window manager, as they were written for.
    [[ -n $manager ]] && kill "$manager" 2>/dev/null
    rm -rf "$work" "$drive_c/Прочьти.txt" "$drive_c/Prochti.txt" "$drive_c/Папка"
}
trap cleanup EXIT

count_visible() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l
}
screen_shows() {
    local got
    import -window root "$1" && got=$(colour_at "$1" "$2" "$3") && [[ ${got^^} == "$4" ]]
}
exists() { [[ -e $1 ]]; }

# Every start shows C:\ with both options on: Start renames the files directly in it.
echo one >"$drive_c/Прочьти.txt"
mkdir -p "$drive_c/Папка"
echo two >"$drive_c/Папка/Файл.txt"

LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$here/../../../win32/wine_run.sh" "$state" "$kalvix" \
    >"$work/kalvix.out" 2>&1 &
app=$!
poll "$app" visible "$caption" || { fail "no window: $poll_failure"; exit 1; }
main=$window

# 1. The outer corner at 222, 109; the client area, inside the frame Wine draws, 208 x 320.
info=$(xwininfo -id "$main")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
[[ $(field "Absolute upper-left X") == 222 ]] || fail "left is $(field "Absolute upper-left X")"
[[ $(field "Absolute upper-left Y") == 109 ]] || fail "top is $(field "Absolute upper-left Y")"
width=$(field Width) height=$(field Height)
border=$(((width - 208) / 2))
left=$((222 + border)) top=$((109 + height - 320 - border))
shot=$work/window.png
# The yellow pixels of the Start caption in the screenshot $1; antialiased glyphs are
# yellow only near enough.
caption_yellow() {
    convert "$1" -crop 193x22+$((left + 8))+$((top + 290)) +repage -fuzz 25% -fill black \
        +opaque '#FFFF00' -fill white -opaque '#FFFF00' -format '%[fx:round(mean*w*h)]' info:
}
# Windows paints the panel before the controls on it, each in a paint of its own: the
# screenshot waits for the Start button's caption as well as the panel's colour.
painted() {
    screen_shows "$shot" $((left + 2)) $((top + 250)) 4E40AA && (($(caption_yellow "$shot") > 20))
}
poll "$app" painted || fail "the window was not painted: $poll_failure"
convert "$shot" -crop "${width}x${height}+222+109" +repage "$artifacts/windows-window.png"
# The panel reaches the client area's corners and no further.
expect_colour "$shot" "$left" $((top + 319)) 4E40AA "panel, bottom left"
expect_colour "$shot" $((left + 207)) $((top + 319)) 4E40AA "panel, bottom right"
expect_colour "$shot" $((left + 207)) $((top + 247)) 4E40AA "panel, top right"
[[ $(colour_at "$shot" $((left + 208)) $((top + 319))) != 4e40aa ]] || fail "the panel is wider than 208"
[[ $(colour_at "$shot" "$left" $((top + 320))) != 4e40aa ]] || fail "the client area is taller than 320"
expect_colour "$shot" $((left + 100)) $((top + 200)) AEAEAE "directory list"
expect_colour "$shot" $((left + 120)) $((top + 11)) AEAEAE "drive selector"
# A plain one-pixel frame in the system's frame colour, then the list's grey.
[[ $(colour_at "$shot" $((left + 100)) $((top + 22))) != aeaeae ]] || fail "the list has no frame"
expect_colour "$shot" $((left + 100)) $((top + 23 + 17 * 7)) AEAEAE "inside the list's frame"
yellow=$(caption_yellow "$shot")
((yellow > 20)) || fail "the Start caption shows $yellow yellow pixels"
# The title bar's close button, at its right end, shows its cross: a glyph the same when
# mirrored either way, as the letter "r" that stands in for it without Marlett is not.
glyph=$work/close.png
convert "$shot" -crop "20x$((top - 109 - border))+$((222 + width - 20))+109" +repage \
    -threshold 40% -trim +repage "$glyph"
mirrored() {
    convert "$glyph" "$1" "$work/mirrored.png" && compare -metric AE "$glyph" "$work/mirrored.png" null: 2>&1
}
[[ $(identify -format '%w' "$glyph") -ge 5 && $(mirrored -flop) == 0 && $(mirrored -flip) == 0 ]] ||
    fail "the close button shows no cross: $(identify -format '%wx%h' "$glyph") pixels"

# 2. A click on Start renames the file in C:\, and neither renames nor enters Папка.
xdotool mousemove $((left + 104)) $((top + 301)) click 1
poll "$app" exists "$drive_c/Prochti.txt" || fail "Start renamed nothing: $poll_failure"
[[ -e $drive_c/Папка/Файл.txt && ! -e $drive_c/Papka ]] || fail "Start went into Папка"

# 3. A click on Папка's row, the last (Cyrillic sorts after Latin), opens it; Start then
# renames the file in it.
subdirectories=$(find "$drive_c" -mindepth 1 -maxdepth 1 -type d ! -name '.*' | wc -l)
xdotool mousemove $((left + 60)) $((top + 23 + subdirectories * 17 + 8)) click 1
sleep 1
xdotool mousemove $((left + 104)) $((top + 301)) click 1
poll "$app" exists "$drive_c/Папка/Faiyl.txt" || fail "Start in Папка renamed nothing: $poll_failure"

# 4. The keyboard under a window manager, started only now: it frames the windows it
# manages, and the checks above are of the window as Wine alone shows it.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
poll "$manager" managed || { fail "openbox did not start: $poll_failure"; exit 1; }
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1; }
# The window manager may still be taking over the windows and move the focus meanwhile: F1
# is pressed again while no box shows. Once one shows it has the focus, and an F1 in it
# opens nothing.
press_f1() {
    visible Information && return 0
    activate "$main" && [[ $(xdotool getwindowfocus 2>/dev/null) == "$main" ]] || return 1
    xdotool key F1
    sleep 0.5
    visible Information
}
if poll "$app" press_f1; then
    about=$window
    # Once the box is drawn: the information icon's blue in it (the box alone, without the
    # window manager's frame, which the picture keeps).
    about_shows() {
        import -window "$about" "$work/about-client.png" 2>/dev/null &&
            (($(convert "$work/about-client.png" -fuzz 10% -fill black +opaque '#3465A4' \
                -fill white -opaque '#3465A4' -format '%[fx:round(mean*w*h)]' info:) > 100))
    }
    poll "$app" about_shows || fail "the about box shows no information icon: $poll_failure"
    import -window "$about" -frame "$artifacts/windows-about.png"
    (($(count_visible Information) == 1)) || fail "F1 opened $(count_visible Information) boxes"
    xdotool key Return
    gone() { ! visible Information; }
    poll "$app" gone || fail "Enter did not close the about box: $poll_failure"
else
    fail "F1 opened no about box: $poll_failure"
fi
poll "$app" activate "$main" || fail "the window did not become active again: $poll_failure"
xdotool key alt+F4
if wait_for_exit "$app"; then
    status=0
    wait "$app" || status=$?
    app=''
    ((status == 0)) || fail "the program ended with status $status after Alt+F4"
else
    fail "Alt+F4 did not end the program"
fi

if ((failures)); then
    echo "$failures check(s) failed; screenshots in $artifacts" >&2
    exit 1
fi
echo "window checks passed; screenshots in $artifacts"
