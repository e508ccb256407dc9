#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target (bin/fuzz_NAME) on its seed
# corpus fuzz/corpus/NAME for a bounded time. Fails on the first crash.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
shopt -s nullglob
targets=(build/fuzz/bin/fuzz_*)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }
for t in "${targets[@]}"; do
    name=${t##*/fuzz_}
    seeds=fuzz/corpus/$name
    work=$(mktemp -d)
    echo "== fuzz_$name for ${seconds}s"
    mkdir -p build/fuzz/artifacts
    args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build/fuzz/artifacts/ "$work")
    [ -d "$seeds" ] && args+=("$seeds")
    "$t" "${args[@]}" 2>"$work.log" || { tail -n 60 "$work.log"; exit 1; }
    grep -E 'stat::number_of_executed_units|Done' "$work.log" | tail -n 2
    rm -rf "$work" "$work.log"
done
