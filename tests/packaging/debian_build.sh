#!/usr/bin/env bash
# Builds the Debian packages twice with `dpkg-buildpackage -us -uc -b`, each from its own
# copy of the source tree as a fresh clone holds it (with the changes not yet committed),
# in directories of other names and depths, with files of another time, under another
# umask, time zone and locale, so that the other debian_package tests can compare and
# check them; and the source package from a third copy.
# Usage: debian_build.sh SOURCE_DIR OUT_DIR     (the packages: OUT_DIR/first/*.deb)
set -euo pipefail
source_dir=$(realpath "$1")
out=$(realpath -m "$2")

# All installed by scripts/deps.sh; a missing one is a broken setup, not a reason to pass.
for tool in git tar dpkg-buildpackage dpkg-checkbuilddeps dpkg-parsechangelog dh; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done
(cd "$source_dir" && dpkg-checkbuilddeps) || { echo "FAIL: build dependencies missing" >&2; exit 1; }

rm -rf "$out"
# The files get the time of the copy, as in a clone: what is built from them must not
# depend on it.
copy() {
    mkdir -p "$1"
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xmf - -C "$1"
}
copy "$out/first/kalvix"
copy "$out/second/build-2/kalvix-1.1.0"
# The second clone's files from another time: a second after the changelog's date, which
# SOURCE_DATE_EPOCH is.
epoch=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
find "$out/second/build-2/kalvix-1.1.0" -exec touch -h -d "@$((epoch + 1))" {} +

build() {
    local directory=$1 log=$2
    shift 2
    (cd "$directory" && env "$@" DEB_BUILD_OPTIONS="parallel=$(nproc)" \
        dpkg-buildpackage -us -uc -b) >"$log" 2>&1
}
build "$out/first/kalvix" "$out/first.log" TZ=UTC LC_ALL=C.UTF-8 &
first=$!
(umask 0002 && build "$out/second/build-2/kalvix-1.1.0" "$out/second.log" \
    TZ=Asia/Vladivostok LC_ALL=ru_RU.UTF-8) &
second=$!
# The source package too, for lintian's checks of debian/ itself.
copy "$out/source/kalvix"
(cd "$out/source" && dpkg-source -b kalvix) >"$out/source.log" 2>&1 ||
    { cat "$out/source.log" >&2; echo "FAIL: dpkg-source -b" >&2; exit 1; }
status=0
wait "$first" || { tail -n 40 "$out/first.log" >&2; echo "FAIL: the first build" >&2; status=1; }
wait "$second" || { tail -n 40 "$out/second.log" >&2; echo "FAIL: the second build" >&2; status=1; }
((status == 0)) && ls "$out"/first/*.deb
exit $status
