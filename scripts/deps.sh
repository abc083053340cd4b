#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

# What each is for, so that a tool a test calls is never only on the developer's machine:
#   xvfb x11-utils xdotool imagemagick   Xvfb, xwininfo, xdotool, import/convert/identify
#   librsvg2-bin                         rsvg-convert, ImageMagick's only way to read SVG
#   desktop-file-utils                   desktop-file-validate (install test)
#   util-linux mount                     setpriv, unshare, prlimit; mount, umount
#   bindfs fuse3                         a FUSE mount; fuse3 provides the fuse (fusermount)
#                                        that bindfs needs, and ntfs-3g needs fuse3 itself
#   ntfs-3g exfat-fuse exfatprogs        NTFS and exFAT file systems for the tests
#   python3 time detox hunspell-ru       test scripts, GNU time's peak memory, benchmarks
packages=(
    build-essential cmake clang clang-format libclang-rt-14-dev
    qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev libx11-dev
    xvfb x11-utils xdotool imagemagick librsvg2-bin fonts-dejavu-core fonts-liberation2
    desktop-file-utils util-linux mount bindfs fuse3 ntfs-3g exfat-fuse exfatprogs
    python3 hunspell-ru detox time
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
