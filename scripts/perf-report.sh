#!/usr/bin/env bash
# The performance report: every benchmark of the project, and beside the
# trace benchmark, on the same 11-hop path of the test network and in the same
# run, traceroute -I, tracepath and mtr in report mode (installed from Debian
# for this comparison only). Prints every figure and ratio, then each bar the
# project has set and whether it is met; fails when one is not.
#
# Needs root (the test network). Usage: scripts/perf-report.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${1:-build/release}

if [ "$(id -u)" -ne 0 ]; then
    echo "perf-report: the benchmarks build namespace networks and need root" >&2
    exit 2
fi
bash scripts/deps.sh
bash scripts/deps.sh traceroute iputils-tracepath mtr-tiny # the comparison's tracers
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset release >/dev/null
fi
cmake --build "$build" --target bench_ui bench_echo bench_trace >/dev/null

out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "Performance report, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)"
for bench in "bench_ui" "bench_echo" "bench_trace 30 --compare"; do
    echo
    echo "== $bench"
    # shellcheck disable=SC2086
    "$build/bin/"$bench 2>/dev/null | tee -a "$out"
done

# The bars: a line that the report must hold, the figure in it, and its limit.
failed=0
bar() { # description, extended regex with one group for the figure, limit
    local figure
    figure=$(grep -E "$2" "$out" | head -n 1 | sed -E "s/.*$2.*/\1/")
    if [ -z "$figure" ]; then
        printf 'MISSING  %s\n' "$1"
        failed=1
    elif awk -v f="$figure" -v l="$3" 'BEGIN { exit !(f <= l) }'; then
        printf 'met      %s: %s (bar %s)\n' "$1" "$figure" "$3"
    else
        printf 'NOT MET  %s: %s (bar %s)\n' "$1" "$figure" "$3"
        failed=1
    fi
}
echo
echo "== bars"
bar "appendLog at 100,000 lines" '^appendLog, 100000 lines .* ([0-9.]+) bare calls' 3
bar "recordHop insert at 10,000 nodes" '^recordHop insert, all 10000 nodes .* ([0-9.]+) bare calls' 6
bar "recordHop insert among 1,000 siblings" '^recordHop insert, among 1000 siblings .* ([0-9.]+) bare calls' 6
bar "recordHop revisit at 10,000 nodes" '^recordHop revisit, all 10000 nodes .* ([0-9.]+) bare calls' 4
bar "recordHop revisit among 1,000 siblings" '^recordHop revisit, among 1000 siblings .* ([0-9.]+) bare calls' 4
bar "trace time against its floor, median" 'bench_trace: median ratio ([0-9.]+) over' 1.05
exit "$failed"
