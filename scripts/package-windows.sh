#!/usr/bin/env bash
# Cross-builds Kalvix Renamer for Windows into build-windows/ (or the directory given as
# $1) with its release packages: the build's windows_packages target makes them in
# packages/ with packaging/windows/make-packages.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
# Before the build, so that a missing tool does not end it half-way.
for tool in makensis zip; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install nsis zip)" >&2; exit 1; }
done
scripts/build-windows.sh "$build"
version=$(sed -n 's/^project(kalvix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for package in "$build/packages/kalvix-$version-win64.zip" "$build/packages/kalvix-$version-win64-setup.exe"; do
    [[ -f $package ]] || { echo "$0: the build made no $package" >&2; exit 1; }
    realpath "$package"
done
