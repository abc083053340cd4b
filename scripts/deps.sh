#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

packages=(
    build-essential cmake clang clang-format libclang-rt-14-dev
    qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev
    xvfb x11-utils xdotool imagemagick fonts-dejavu-core fonts-liberation2
    python3 util-linux bindfs hunspell-ru detox time
    libx11-dev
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
