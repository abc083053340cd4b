#!/usr/bin/env bash
# Makes the Windows release of BUILD_DIR's kalvix.exe in BUILD_DIR/packages: the zip
# kalvix-VERSION-win64.zip, whose folder kalvix-VERSION-win64/ holds the program, its
# README and its licence, and the installer kalvix-VERSION-win64-setup.exe.
# Usage: make-packages.sh BUILD_DIR VERSION
set -euo pipefail
for tool in makensis zip; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (apt-get install nsis zip)" >&2; exit 1; }
done
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) version=$2
name=kalvix-$version-win64
out=$build/packages

# Both are made aside and moved in at the end: a failed run leaves no half-made package
# that the build would take for up to date.
mkdir -p "$out"
stage=$(mktemp -d "$out/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$build/kalvix.exe" "$here/README.txt" "$stage/$name/"
# The licence with Windows' line ends, as Notepad of older systems shows no other.
sed 's/$/\r/' "$here/../../LICENSE" >"$stage/$name/LICENSE.txt"
(cd "$stage" && zip -q -r -X "$name.zip" "$name")
makensis -V2 -WX -DVERSION="$version" -DINPUT="$stage/$name" -DOUTFILE="$stage/$name-setup.exe" \
    "$here/kalvix.nsi"
mv -f "$stage/$name.zip" "$stage/$name-setup.exe" "$out/"
