#!/usr/bin/env bash
# The two builds of debian_build.sh, from two directories, made the same packages, byte
# for byte. Where they differ, the files inside that differ are named.
# Usage: debian_reproducible.sh OUT_DIR
set -euo pipefail
out=$(realpath "$1")
first=$out/first
second=$out/second/build-2
names() { (cd "$1" && ls -1 ./*.deb | sort); }
[[ -n $(names "$first") ]] || { echo "FAIL: no packages in $first" >&2; exit 1; }
[[ $(names "$first") == "$(names "$second")" ]] ||
    { echo "FAIL: the builds made other packages: $(names "$first") / $(names "$second")" >&2; exit 1; }
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for deb in $(names "$first"); do
    if cmp -s "$first/$deb" "$second/$deb"; then
        echo "same: $deb $(sha256sum <"$first/$deb" | cut -c1-16)"
        continue
    fi
    status=1
    echo "FAIL: $deb differs between the builds" >&2
    for build in first second; do
        directory=$first
        [[ $build == second ]] && directory=$second
        mkdir -p "$work/$build/$deb"
        dpkg-deb -R "$directory/$deb" "$work/$build/$deb"
        dpkg-deb -c "$directory/$deb" >"$work/$build/$deb.listing"
    done
    diff "$work/first/$deb.listing" "$work/second/$deb.listing" >&2 || true
    diff -rq "$work/first/$deb" "$work/second/$deb" >&2 || true
done
exit $status
