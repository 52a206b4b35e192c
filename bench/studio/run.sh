#!/usr/bin/env bash
# The studio's live views on the main thread, offscreen, with Google Benchmark: a surface-scan progress update of
# 512 cells repainted (goal: under 2 ms) and one 1-Hz live I/O sample taken in and drawn by the oscilloscope
# (goal: under 1 ms).
# Prints the median of ROUNDS repetitions of each and exits 1 when a goal does not hold.
#
#   bench/studio/run.sh [ROUNDS]      default 5 repetitions
set -euo pipefail

source "$(dirname "$0")/../common.sh"
build_targets studio-bench

out=$(mktemp)
# A home of its own: the view model keeps its stores there.
home=$(mktemp -d)
trap 'rm -rf "$out" "$home"' EXIT
HOME=$home XDG_RUNTIME_DIR=$home XDG_DATA_HOME= XDG_CONFIG_HOME= "$build/bench/studio/studio-bench" \
    --benchmark_repetitions="${1:-5}" --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
    --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
runs = {r["run_name"]: r for r in json.load(open(sys.argv[1]))["benchmarks"] if r.get("aggregate_name") == "median"}
goals = {"heatMapProgress/512": 2000.0, "oscilloscopeSample": 1000.0}
failed = False
for name, limit in goals.items():
    median = runs[name]["real_time"]
    ok = median <= limit
    failed |= not ok
    print(f"{name:24} median {median:9.1f} µs   goal ≤ {limit:.0f} µs   {'met' if ok else 'NOT MET'}")
sys.exit(1 if failed else 0)
PY
