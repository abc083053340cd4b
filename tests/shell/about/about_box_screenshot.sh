#!/usr/bin/env bash
# Shows the about box under a private Xvfb and keeps a screenshot of it in
# ARTIFACTS/about-box.png; checks that the picture is not blank, that the box is centred
# on the screen and that Esc closes it.
# Usage: about_box_screenshot.sh ABOUT_BOX_SHOW ARTIFACTS
set -euo pipefail
show=$1
artifacts=$2
width=1024 height=768

fail() {
    echo "about_box_screenshot: $*" >&2
    exit 1
}

mkdir -p "$artifacts"
picture=$artifacts/about-box.png
rm -f "$picture"
work=$(mktemp -d)
xvfb='' app=''
# Each step may fail without stopping the rest: a server left running would hold the
# test's output open.
cleanup() {
    [[ -z $app ]] || kill "$app" 2>/dev/null || true
    [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb reported no display"
export DISPLAY=":$(head -n1 "$work/display")"

QT_QPA_PLATFORM=xcb "$show" 2>"$work/app.log" &
app=$!
# Polled rather than waited for, so that a program that ends without a box fails at once.
box=''
for _ in $(seq 300); do
    box=$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null | head -n1) || true
    [[ -n $box ]] && break
    kill -0 "$app" 2>/dev/null || fail "the program ended without a box: $(cat "$work/app.log")"
    sleep 0.1
done
[[ -n $box ]] || fail "no box captioned Information appeared: $(cat "$work/app.log")"
eval "$(xdotool getwindowgeometry --shell "$box")"
box_geometry="${WIDTH}x${HEIGHT}+${X}+${Y}"

# The box is mapped before it is painted: take pictures until its area shows more
# than a flat background.
colours=0
for _ in $(seq 50); do
    import -window root "$picture"
    colours=$(identify -format '%k' "$picture[$box_geometry]")
    ((colours > 16)) && break
    sleep 0.2
done
((colours > 16)) || fail "the box's area of $picture is blank ($colours colours)"

dx=$((X + WIDTH / 2 - width / 2)) dy=$((Y + HEIGHT / 2 - height / 2))
((${dx#-} <= 2 && ${dy#-} <= 2)) || fail "box at $box_geometry is not centred on ${width}x${height}"

xdotool windowfocus --sync "$box" key Escape
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "Esc did not close the box"
wait "$app" || fail "the program failed: $(cat "$work/app.log")"
app=''
echo "screenshot: $picture (box $box_geometry, $colours colours)"
