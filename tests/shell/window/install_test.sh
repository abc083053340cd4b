#!/usr/bin/env bash
# `cmake --install` puts the program, its desktop entry and its icons (the SVG and the PNG
# of each size in data/icons) where a desktop looks for them, the entry names the
# installed program and icon, and the window's files belong to the kalvix-window package.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
# Both are installed by scripts/deps.sh; a missing one is a broken setup, not a reason to
# pass without looking.
for tool in desktop-file-validate convert identify; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null

status=0
for file in bin/kalvix share/applications/io.github.kalvix.kalvix_renamer.desktop \
    share/icons/hicolor/scalable/apps/kalvix.svg; do
    [[ -f $prefix/$file ]] || { echo "FAIL: $file is not installed" >&2; status=1; }
done
[[ -x $prefix/bin/kalvix ]] || { echo "FAIL: bin/kalvix is not executable" >&2; status=1; }
entry=$prefix/share/applications/io.github.kalvix.kalvix_renamer.desktop
if [[ -f $entry ]]; then
    for line in "[Desktop Entry]" "Type=Application" "Exec=kalvix" "Icon=kalvix" "Terminal=false" \
        "StartupWMClass=kalvix"; do
        grep -qxF "$line" "$entry" || { echo "FAIL: the entry lacks $line" >&2; status=1; }
    done
    desktop-file-validate "$entry" || { echo "FAIL: the entry does not validate" >&2; status=1; }
fi
# Each PNG of the source tree, at the size its folder names.
data=$(cd "$(dirname "$0")/../../../data" && pwd)
pngs=0
for png in "$data"/icons/hicolor/*/apps/kalvix.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    installed=$prefix/share/icons/hicolor/$size/apps/kalvix.png
    pngs=$((pngs + 1))
    if [[ ! -f $installed ]]; then
        echo "FAIL: the $size icon is not installed" >&2
        status=1
    elif [[ $(identify -format '%wx%h' "$installed") != "$size" ]]; then
        echo "FAIL: the $size icon is $(identify -format '%wx%h' "$installed")" >&2
        status=1
    fi
done
((pngs == 8)) || { echo "FAIL: $pngs PNG icons in the source tree, not 8" >&2; status=1; }

# The window's package holds the entry and the icons.
window_only=$(mktemp -d)
cmake --install "$1" --prefix "$window_only" --component kalvix-window >/dev/null
for file in share/applications/io.github.kalvix.kalvix_renamer.desktop share/icons/hicolor/scalable/apps/kalvix.svg \
    share/icons/hicolor/48x48/apps/kalvix.png; do
    [[ -f $window_only/$file ]] || { echo "FAIL: $file is not in kalvix-window" >&2; status=1; }
done
rm -rf "$window_only"

svg=$prefix/share/icons/hicolor/scalable/apps/kalvix.svg
if [[ -f $svg ]]; then
    # The blue violet of the ground and the yellow of the arrow, where the icon draws them.
    if colours=$(convert "$svg" -alpha off -format '%wx%h %[hex:p{32,5}] %[hex:p{42,40}]' info:); then
        [[ ${colours^^} == "64X64 4E40AA FFFF00" ]] ||
            { echo "FAIL: the icon renders as $colours, not 64x64 4E40AA FFFF00" >&2; status=1; }
    else
        echo "FAIL: the icon does not render" >&2
        status=1
    fi
fi
"$prefix/bin/kalvix" --version >/dev/null || { echo "FAIL: the installed program does not run" >&2; status=1; }
# The installed program finds the installed window module, wherever the prefix is; with
# a display that answers but lets no client in, it says there is none. The fake X server
# ends when its standard input, this script's descriptor 4, closes.
module=$(find "$prefix" -name kalvix-window.so)
exec 4> >(exec python3 "$(dirname "$0")/../../support/fake_x_server.py" >"$prefix/fake-x")
for _ in $(seq 300); do [[ -s $prefix/fake-x ]] && break; sleep 0.1; done
[[ -s $prefix/fake-x ]] || { echo "FAIL: the fake X server did not start" >&2; exit 1; }
if [[ -z $module ]]; then
    echo "FAIL: the window module is not installed" >&2
    status=1
else
    err=$(DISPLAY=":$(cat "$prefix/fake-x")" WAYLAND_DISPLAY= LD_DEBUG=files "$prefix/bin/kalvix" 2>&1) && {
        echo "FAIL: a window start without a display succeeded" >&2
        status=1
    }
    grep -qF "file=$module [0];  dynamically loaded" <<<"$err" ||
        { echo "FAIL: $module was not loaded" >&2; status=1; }
    grep -qxF "kalvix: cannot open the window: no display" <<<"$err" ||
        { echo "FAIL: no line for the missing display: $err" >&2; status=1; }
fi
exec 4>&-
exit $status
