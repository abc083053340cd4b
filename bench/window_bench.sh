#!/usr/bin/env bash
# Prices the repaint at each entry: one run over a generated tree from the shown window
# (offscreen), from the hidden window and headless, each on a fresh copy of the tree.
# Usage: bench/window_bench.sh [BUILD_DIR] [ENTRIES] [REPEATS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
entries=${2:-10000}
repeats=${3:-5}
bench=$build/bench/window_bench
generator=/work/shared/bench/gen_tree.py
[[ -f $generator ]] || generator=$here/gen_tree.py
[[ -x $bench ]] || { echo "build $bench first" >&2; exit 1; }

scratch=$(mktemp -d /dev/shm/kalvix-window-bench-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
python3 "$generator" "$scratch/pristine" -n "$entries" >/dev/null
count=$(find "$scratch/pristine" -mindepth 1 | wc -l)

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
declare -A best
for mode in window hidden headless; do
    for ((i = 0; i < repeats; i++)); do
        rm -rf "$scratch/tree"
        cp -a "$scratch/pristine" "$scratch/tree"
        seconds=$("$bench" "$mode" "$scratch/tree" 2>/dev/null)
        if [[ -z ${best[$mode]:-} ]] || awk "BEGIN{exit !($seconds < ${best[$mode]})}"; then
            best[$mode]=$seconds
        fi
    done
done

echo "one run over $count entries, best of $repeats, renaming on and descending on:"
for mode in window hidden headless; do
    awk -v m="$mode" -v s="${best[$mode]}" -v n="$count" \
        'BEGIN{printf "  %-9s %8.3f s  %7.1f us/entry\n", m, s, s * 1e6 / n}'
done
awk -v w="${best[window]}" -v h="${best[headless]}" -v d="${best[hidden]}" \
    'BEGIN{printf "shown window / headless = %.1f; hidden window / headless = %.2f\n", w / h, d / h}'
