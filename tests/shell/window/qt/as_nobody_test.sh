#!/usr/bin/env bash
# Runs the window tests that need an unprivileged user as `nobody`: root enters every
# directory whatever its mode, so as root they would test nothing.
# Usage: as_nobody_test.sh WINDOW_TESTS
set -euo pipefail
if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
    echo "setpriv or the user nobody is missing" >&2
    exit 1
fi
place=$(mktemp -d)
trap 'rm -rf "$place"' EXIT
chmod 0755 "$place"
cp "$1" "$place/window_tests"
mkdir -m 0777 "$place/home"
run() {
    if (($(id -u) == 0)); then
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    else
        "$@"
    fi
}
output=$(cd "$place" && run env HOME="$place/home" XDG_RUNTIME_DIR= TMPDIR=/tmp \
    QT_QPA_PLATFORM=offscreen ./window_tests --gtest_filter='Window.AsNobody*' 2>&1) || {
    echo "$output"
    exit 1
}
echo "$output"
if grep -q '\[  SKIPPED \]' <<<"$output" || ! grep -q '\[  PASSED  \] 1 test' <<<"$output"; then
    echo "FAIL: the test did not run as an unprivileged user" >&2
    exit 1
fi
