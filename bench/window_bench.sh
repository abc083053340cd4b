#!/usr/bin/env bash
# Prices the repaint at each entry: one run over a generated tree from the shown window,
# offscreen and on a private Xvfb, from the hidden window and headless, each on a fresh
# copy of the tree.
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
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/deps.sh installs it)" >&2; exit 1; }
# shellcheck source=../tests/support/xvfb.sh
source "$here/../tests/support/xvfb.sh"

work=$(mktemp -d /dev/shm/kalvix-window-bench-XXXXXX)
trap 'end_xvfb_test' EXIT
python3 "$generator" "$work/pristine" -n "$entries" >/dev/null
count=$(find "$work/pristine" -mindepth 1 | wc -l)

unset WAYLAND_DISPLAY
start_xvfb
xvfb_display=$DISPLAY
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# Each mode: its name, the platform and the display it runs on, and what window_bench is
# asked for when that is not its name.
modes=("window|offscreen||" "xvfb|xcb|$xvfb_display|window" "hidden|offscreen||" "headless|offscreen||")
declare -A best
for spec in "${modes[@]}"; do
    IFS='|' read -r mode platform display what <<<"$spec"
    for ((i = 0; i < repeats; i++)); do
        rm -rf "$work/tree"
        cp -a "$work/pristine" "$work/tree"
        seconds=$(QT_QPA_PLATFORM=$platform DISPLAY=$display "$bench" "${what:-$mode}" "$work/tree" \
            2>/dev/null)
        if [[ -z ${best[$mode]:-} ]] || awk "BEGIN{exit !($seconds < ${best[$mode]})}"; then
            best[$mode]=$seconds
        fi
    done
done

echo "one run over $count entries, best of $repeats, renaming on and descending on:"
for spec in "${modes[@]}"; do
    mode=${spec%%|*}
    awk -v m="$mode" -v s="${best[$mode]}" -v n="$count" \
        'BEGIN{printf "  %-9s %8.3f s  %7.1f us/entry\n", m, s, s * 1e6 / n}'
done
awk -v w="${best[window]}" -v x="${best[xvfb]}" -v h="${best[headless]}" -v d="${best[hidden]}" \
    'BEGIN{printf "shown window / headless = %.1f offscreen, %.1f under Xvfb; hidden window / headless = %.2f\n", w / h, x / h, d / h}'
