#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

# What each is for, so that a tool a test calls is never only on the developer's machine:
#   xvfb x11-utils xdotool imagemagick   Xvfb, xwininfo, xdotool, import/convert/identify
#   librsvg2-bin                         rsvg-convert, ImageMagick's only way to read SVG
#   openbox                              a window manager for the window's title bar test
#   desktop-file-utils                   desktop-file-validate (install test)
#   util-linux mount                     setpriv, unshare, prlimit; mount, umount
#   bindfs fuse3                         a FUSE mount; fuse3 provides the fuse (fusermount)
#                                        that bindfs needs, and ntfs-3g needs fuse3 itself
#   ntfs-3g exfat-fuse exfatprogs        NTFS and exFAT file systems for the tests
#   python3 time detox hunspell-ru       test scripts, GNU time's peak memory, benchmarks
#   g++-mingw-w64-x86-64-posix           the Windows build (kalvix.exe); googletest, the
#   googletest                           sources GoogleTest is built from for it
#   wine wine64                          the Windows tests
#   locales                              ru_RU.UTF-8 and en_US.UTF-8, generated below:
#                                        Wine's ANSI code pages 1251 and 1252
#   nsis zip                             the Windows installer and release zip
packages=(
    build-essential cmake clang clang-format libclang-rt-14-dev
    qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev libx11-dev
    xvfb x11-utils xdotool imagemagick librsvg2-bin fonts-dejavu-core fonts-liberation2
    openbox
    desktop-file-utils util-linux mount bindfs fuse3 ntfs-3g exfat-fuse exfatprogs
    python3 hunspell-ru detox time
    g++-mingw-w64-x86-64-posix googletest wine wine64 locales nsis zip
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

# Wine takes its ANSI code page from the locale, which must exist to be taken.
wanted_locales=(ru_RU.UTF-8 en_US.UTF-8)
generate=()
for wanted in "${wanted_locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "${wanted/UTF-8/utf8}" || generate+=("$wanted")
done
if ((${#generate[@]})); then
    for wanted in "${generate[@]}"; do
        line="$wanted UTF-8"
        grep -qx "$line" /etc/locale.gen || echo "$line" >>/etc/locale.gen
    done
    locale-gen >&2
fi
