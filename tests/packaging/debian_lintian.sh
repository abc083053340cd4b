#!/usr/bin/env bash
# lintian, as pedantic as it goes, finds no error and no warning in the binary packages
# and the source package of debian_build.sh; its notes are shown. An override stands only with its reason above it.
# Usage: debian_lintian.sh OUT_DIR SOURCE_DIR
set -euo pipefail
out=$(realpath "$1")
source_dir=$(realpath "$2")
command -v lintian >/dev/null || { echo "FAIL: missing tool: lintian" >&2; exit 1; }
changes=("$out"/first/kalvix_*.changes)
[[ -f ${changes[0]} ]] || { echo "FAIL: no .changes in $out/first" >&2; exit 1; }
dsc=("$out"/source/kalvix_*.dsc)
[[ -f ${dsc[0]} ]] || { echo "FAIL: no .dsc in $out/source" >&2; exit 1; }
status=0
report=$(lintian --pedantic --display-info --display-experimental \
    --fail-on error,warning "${changes[0]}" "${dsc[0]}" 2>&1) || status=1
grep -v 'running with root privileges' <<<"$report" || true
((status == 0)) || echo "FAIL: lintian finds errors or warnings" >&2
grep -E '^[EW]: ' <<<"$report" >&2 && status=1
# Each override has its reason on the comment lines just above it.
for overrides in "$source_dir"/debian/*.lintian-overrides; do
    [[ -f $overrides ]] || continue
    awk -v file="$overrides" '
        /^#/ { reason = 1; next }
        /^[[:space:]]*$/ { reason = 0; next }
        { if (!reason) { print "FAIL: " file ": no reason for: " $0; bad = 1 } reason = 0 }
        END { exit bad }' "$overrides" >&2 || status=1
done
exit $status
