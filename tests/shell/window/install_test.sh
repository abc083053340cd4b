#!/usr/bin/env bash
# `cmake --install` puts the program, its desktop entry and its icon where a desktop
# looks for them, and the entry names the installed program and icon.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null

status=0
for file in bin/kalvix share/applications/kalvix.desktop \
    share/icons/hicolor/scalable/apps/kalvix.svg; do
    [[ -f $prefix/$file ]] || { echo "FAIL: $file is not installed" >&2; status=1; }
done
[[ -x $prefix/bin/kalvix ]] || { echo "FAIL: bin/kalvix is not executable" >&2; status=1; }
entry=$prefix/share/applications/kalvix.desktop
if [[ -f $entry ]]; then
    for line in "[Desktop Entry]" "Type=Application" "Exec=kalvix" "Icon=kalvix" "Terminal=false"; do
        grep -qxF "$line" "$entry" || { echo "FAIL: the entry lacks $line" >&2; status=1; }
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || status=1
    fi
fi
svg=$prefix/share/icons/hicolor/scalable/apps/kalvix.svg
if [[ -f $svg ]] && command -v convert >/dev/null; then
    convert "$svg" "$prefix/icon.png" || { echo "FAIL: the icon does not render" >&2; status=1; }
fi
"$prefix/bin/kalvix" --version >/dev/null || { echo "FAIL: the installed program does not run" >&2; status=1; }
exit $status
