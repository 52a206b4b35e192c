#!/usr/bin/env bash
# The studio with Google Benchmark: its first window on the screen after a start on the eight-drive machine under
# a virtual X server (goal: median of 10 starts under 1 s), and, offscreen, the longest stall of the main thread
# while the open studio window refreshes the eight drives (goal: 50 ms), a surface-scan progress update of 512
# cells repainted (goal: under 2 ms) and one 1-Hz live I/O sample taken in and drawn by the oscilloscope (goal:
# under 1 ms).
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
"$root/bench/engines/make-eight-disk-machine.py" "$root/Tests/Fixtures/machines/mac-mini-usb-ssd-failing-hdd" \
    "$home/eight-disks" >/dev/null
DREVON_BENCH_MACHINE=$home/eight-disks HOME=$home XDG_RUNTIME_DIR=$home XDG_DATA_HOME= XDG_CONFIG_HOME= \
    "$build/bench/studio/studio-bench" \
    --benchmark_repetitions="${1:-5}" --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
    --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
to_us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
# The figure each goal is checked on (µs): the median, but the longest stall for the main thread's stalls.
goals = {"firstWindow": ("median", 1e6), "refreshStall": ("max", 50e3), "heatMapProgress/512": ("median", 2000.0),
         "oscilloscopeSample": ("median", 1000.0)}
failed = False
for name, (statistic, limit) in goals.items():
    run = next(r for r in runs if r["run_name"].startswith(name) and r.get("aggregate_name") == statistic)
    value = run["real_time"] * to_us[run["time_unit"]]
    ok = value <= limit
    failed |= not ok
    print(f"{name:24} {statistic:6} {value / 1000:9.3f} ms   goal ≤ {limit / 1000:g} ms   {'met' if ok else 'NOT MET'}")
sys.exit(1 if failed else 0)
PY
