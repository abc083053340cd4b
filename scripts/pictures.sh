#!/usr/bin/env bash
# Takes the README's pictures, window.png, window-run.png, window-after.png and about.png:
# the program at work on a small demo tree with Russian names, made here afresh, on a
# private Xvfb under openbox. The program checks that each shows what it should.
# Usage: scripts/pictures.sh [BUILD_DIR] [OUTPUT_DIR]   (docs/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mkdir -p "${2:-docs}" && cd "${2:-docs}" && pwd)
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh installs it)" >&2; exit 1; }
done
cmake --build "$build" --target pictures --parallel 6 >/dev/null
# shellcheck source=../tests/support/xvfb.sh
source tests/support/xvfb.sh
# The tree's path is in the pictures: for the README a fixed one that reads well.
if [[ $out == "$PWD/docs" ]]; then
    work=/tmp/Демо
    rm -rf "$work"
    mkdir "$work"
else
    work=$(mktemp -d)
fi
trap 'end_xvfb_test "$work/openbox.log" "$work/pictures.log"' EXIT

# A music collection, a document and the name from the about box.
demo=$work/Музыка
for path in "Кино/Группа крови" "Кино/Звезда по имени Солнце" "Аквариум/Равноденствие" \
    "ДДТ/Осень" "Сплин/Гранатовый альбом"; do
    mkdir -p "$demo/$path"
done
for file in "Кино/Группа крови/Кукушка.mp3" "Кино/Звезда по имени Солнце/Звезда.mp3" \
    "Аквариум/Равноденствие/Поезд в огне.mp3" "ДДТ/Осень/Что такое осень.mp3" \
    "Прочьти.txt" "Обложка.jpg"; do
    : >"$demo/$file"
done

start_xvfb
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The title bar of the window manager's own theme, with the icon, the title and the close
# button only: with its buttons for minimising and maximising the narrow window's title
# would be cut short.
cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML
openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
managed() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
poll "$!" managed || { echo "openbox did not start: $poll_failure" >&2; exit 1; }
"$build/docs/pictures/pictures" "$demo" "$out" 2>"$work/pictures.log" || { cat "$work/pictures.log" >&2; exit 1; }
echo "pictures in $out"
