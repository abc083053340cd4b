#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for SECONDS
# (default 60). An input that breaks a target is copied to fuzz/regressions/TARGET/,
# whose files ctest replays from then on; commit it with the fix.
# KALVIX_WERROR=ON makes warnings errors, as in scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
targets=(TransliterationFuzzer CommandLineFuzzer)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVIX_WERROR="${KALVIX_WERROR:-OFF}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

status=0
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    artifacts=$build/artifacts/$target
    log=$build/$target.log
    mkdir -p "$corpus" "$artifacts"
    # New inputs go to the first directory, the build's corpus; the kept cases only seed it.
    if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "fuzz/regressions/$target" >"$log" 2>&1; then
        echo "$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -1)"
    else
        status=1
        echo "$target: FAILED (log: $log)"
        tail -n 40 "$log"
        for crash in "$artifacts"/*; do
            [[ -f $crash ]] || continue
            cp "$crash" "fuzz/regressions/$target/"
            echo "kept fuzz/regressions/$target/$(basename "$crash")"
        done
    fi
done
exit "$status"
