#!/usr/bin/env bash
# Renders data/kalvix.svg to the PNG icons of the hicolor theme's sizes beside it, for a
# desktop, and a program, that read no SVG. Run it after changing the SVG; the PNGs are
# kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (librsvg2-bin)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
    dir=data/icons/hicolor/${size}x${size}/apps
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --output "$dir/kalvix.png" data/kalvix.svg
done
