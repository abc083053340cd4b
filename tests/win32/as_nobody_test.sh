#!/usr/bin/env bash
# Runs the Windows permission cases as nobody, in the session's prefix for nobody: Wine as
# root enters every directory whatever its mode, so as root they would test nothing.
# Usage: as_nobody_test.sh SHELL_TESTS_EXE KALVIX_EXE STATE_DIRECTORY
set -euo pipefail
tests=$1 kalvix=$2 state=$3
root=$(<"$state/root")
place=$(mktemp -d)
trap 'chmod -R u+rwx "$place"; rm -rf "$place"' EXIT
chmod 0755 "$place"
cp "$tests" "$kalvix" "$place/"
mkdir -p "$place/tree/Закрыто" "$place/tree/Только чтение"
echo x >"$place/tree/Закрыто/Файл.txt"
echo x >"$place/tree/Только чтение/Файл.txt"
chmod 0000 "$place/tree/Закрыто"
chmod 0555 "$place/tree/Только чтение"
windows() { echo "Z:${1//\//\\}"; }
output=$(setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$root/nobody" WINEPREFIX="$root/nobody/prefix" WINEDEBUG=-all \
    DISPLAY="$(<"$state/display")" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 \
    KALVIX_STAGED_TREE="$(windows "$place/tree")" \
    KALVIX_EXECUTABLE="$(windows "$place/$(basename "$kalvix")")" \
    wine "$place/$(basename "$tests")" --gtest_filter='CommandLineRunAsNobody.*' 2>&1) || {
    echo "$output"
    exit 1
}
echo "$output"
if grep -q '\[  SKIPPED \]' <<<"$output" || ! grep -q '\[  PASSED  \] 1 test' <<<"$output"; then
    echo "FAIL: the permission cases did not run as an unprivileged user" >&2
    exit 1
fi
