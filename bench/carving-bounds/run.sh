#!/usr/bin/env bash
# The carver on media crafted against it (see CarvingBoundsBench.cpp): each sweep's time, the
# bytes every header's resolution read per byte of its medium, and the sweep's peak memory.
# Goals: at most 4 bytes walked per byte of a crafted medium, a crafted medium's peak memory within
# 64 MiB of that of zeros of the same size, and a sweep of 64 MiB within six times that of 16 MiB
# of the same medium. Exits 1 when one does not hold.
#
#   bench/carving-bounds/run.sh [ROUNDS]      default 3 repetitions of each sweep
#
# CARVING_BOUNDS_DIR overrides where the media are kept (bench/carving-bounds/.work).
set -euo pipefail

source "$(dirname "$0")/../common.sh"
work="${CARVING_BOUNDS_DIR:-$root/bench/carving-bounds/.work}"
make_work_folder "$work" CARVING_BOUNDS_DIR
build_targets carving-bounds-bench

results=$(mktemp)
trap 'rm -f "$results"' EXIT
CARVING_BOUNDS_DIR="$work" "$build/bench/carving-bounds/carving-bounds-bench" \
    --benchmark_repetitions="${1:-3}" --benchmark_format=csv 2>/dev/null > "$results"

python3 - "$results" <<'PY'
import csv, statistics, sys
rows = {}
with open(sys.argv[1]) as f:
    lines = [line for line in f if line.startswith('"') or line.startswith("name")]
for row in csv.DictReader(lines):
    name = row["name"].split("/")[1]
    if row["name"].count("_") and row["name"].rsplit("_", 1)[-1] in ("mean", "median", "stddev", "cv"):
        continue
    rows.setdefault(name, []).append(row)
status = 0
zeros_peak = {name.partition("@")[2]: statistics.median(float(r["peak_MiB"]) for r in runs)
              for name, runs in rows.items() if name.startswith("zeros@")}
seconds = {}
print(f"{'medium':28} {'MiB':>6} {'sweep s':>8} {'walked/byte':>12} {'peak MiB':>9}")
for name, runs in rows.items():
    base, _, size = name.partition("@")
    seconds[name] = statistics.median(float(r["real_time"]) / 1000 for r in runs)
    walked = float(runs[0]["walked_per_byte"])
    peak = statistics.median(float(r["peak_MiB"]) for r in runs)
    print(f"{name:28} {float(runs[0]['medium_MiB']):6.1f} {seconds[name]:8.2f} {walked:12.2f} {peak:9.1f}")
    if base != "zeros" and (walked > 4 or peak > zeros_peak.get(size, max(zeros_peak.values())) + 64):
        print(f"  goal not met: {name}")
        status = 1
# Four times the medium should take about four times as long: more than six times is no longer linear.
for name, small in seconds.items():
    base, _, size = name.partition("@")
    large = seconds.get(base + "@64MiB")
    if size == "16MiB" and large is not None:
        ratio = large / max(small, 0.05)
        print(f"{base:28} 64 MiB / 16 MiB sweep time {ratio:5.2f}")
        if ratio > 6:
            print(f"  goal not met: {base} grows faster than its size")
            status = 1
sys.exit(status)
PY
