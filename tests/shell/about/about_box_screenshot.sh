#!/usr/bin/env bash
# Shows the about box under a private Xvfb and keeps a screenshot of it in
# ARTIFACTS/about-box.png; checks that the picture is not blank, that the box is centred
# on the screen and that Esc closes it.
# Usage: about_box_screenshot.sh ABOUT_BOX_SHOW ARTIFACTS
set -euo pipefail
show=$1
artifacts=$2
# shellcheck source=../../support/xvfb.sh
source "$(dirname "$0")/../../support/xvfb.sh"

fail() {
    echo "about_box_screenshot: $*" >&2
    exit 1
}

for tool in Xvfb xdotool import identify; do
    command -v "$tool" >/dev/null || fail "missing tool: $tool"
done
mkdir -p "$artifacts"
picture=$artifacts/about-box.png
rm -f "$picture"
work=$(mktemp -d)
# A server left running would hold the test's output open.
trap 'end_xvfb_test "$work/app.log"' EXIT

start_xvfb || fail "no X server"

QT_QPA_PLATFORM=xcb "$show" 2>"$work/app.log" &
app=$!
box=''
box_shown() {
    box=$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null | head -n1) &&
        [[ -n $box ]]
}
poll "$app" box_shown || fail "no box captioned Information appeared: $poll_failure"
eval "$(xdotool getwindowgeometry --shell "$box")"
box_geometry="${WIDTH}x${HEIGHT}+${X}+${Y}"

# The box is mapped before it is painted: take pictures until its area shows more
# than a flat background.
colours=0
box_painted() {
    import -window root "$picture" && colours=$(identify -format '%k' "${picture}[$box_geometry]") &&
        ((colours > 16))
}
poll "$app" box_painted ||
    fail "the box's area of $picture is blank ($colours colours): $poll_failure"

dx=$((X + WIDTH / 2 - xvfb_width / 2)) dy=$((Y + HEIGHT / 2 - xvfb_height / 2))
((${dx#-} <= 2 && ${dy#-} <= 2)) ||
    fail "box at $box_geometry is not centred on ${xvfb_width}x${xvfb_height}"

xdotool windowfocus --sync "$box" key Escape
wait_for_exit "$app" || fail "Esc did not close the box within $step_seconds s"
wait "$app" || fail "the program failed"
echo "screenshot: $picture (box $box_geometry, $colours colours)"
