#!/usr/bin/env bash
# Prices the repaint at each entry of the Windows window under Wine: one run over a
# generated tree from the shown window, from the hidden window and headless, each on a
# fresh copy of the tree, in a Wine session of its own (tests/win32/wine_session.sh).
# Usage: bench/window_bench_wine.sh [BUILD_WINDOWS_DIR] [ENTRIES] [REPEATS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-windows}
entries=${2:-10000}
repeats=${3:-3}
bench=$build/bench/window_bench.exe
generator=/work/shared/bench/gen_tree.py
[[ -f $generator ]] || generator=$here/gen_tree.py
[[ -f $bench ]] || { echo "build $bench first (scripts/build-windows.sh)" >&2; exit 1; }

scratch=$(mktemp -d /dev/shm/kalvix-wine-bench-XXXXXX)
state=$scratch/session
cleanup() {
    bash "$here/../tests/win32/wine_session.sh" stop "$state" || true
    rm -rf "$scratch"
}
trap cleanup EXIT
bash "$here/../tests/win32/wine_session.sh" start "$state"
python3 "$generator" "$scratch/pristine" -n "$entries" >/dev/null
count=$(find "$scratch/pristine" -mindepth 1 | wc -l)
tree="Z:${scratch//\//\\}\\tree"

declare -A best
for mode in window hidden headless; do
    for ((i = 0; i < repeats; i++)); do
        rm -rf "$scratch/tree"
        cp -a "$scratch/pristine" "$scratch/tree"
        seconds=$("$here/../tests/win32/wine_run.sh" "$state" "$bench" "$mode" "$tree" 2>/dev/null |
            tr -d '\r')
        if [[ -z ${best[$mode]:-} ]] || awk "BEGIN{exit !($seconds < ${best[$mode]})}"; then
            best[$mode]=$seconds
        fi
    done
done

echo "one run under Wine over $count entries, best of $repeats, renaming on and descending on:"
for mode in window hidden headless; do
    awk -v m="$mode" -v s="${best[$mode]}" -v n="$count" \
        'BEGIN{printf "  %-9s %8.3f s  %7.1f us/entry\n", m, s, s * 1e6 / n}'
done
awk -v w="${best[window]}" -v h="${best[headless]}" -v d="${best[hidden]}" -v n="$count" \
    'BEGIN{printf "shown window / headless = %.1f; hidden window / headless = %.2f; repaint %.1f us/entry\n", w / h, d / h, (w - h) * 1e6 / n}'
