#!/usr/bin/env bash
# The studio with Google Benchmark: its first window on the screen after a start on the eight-drive machine under
# a virtual X server (goal: median of 10 starts under 1 s), and, offscreen, the longest stall of the main thread
# while the open studio window refreshes the eight drives and while each test of the integrity bench and a surface
# scan runs (goal: 50 ms), a surface-scan progress update of 512 cells repainted (goal: under 2 ms), one 1-Hz live
# I/O sample taken in and drawn by the oscilloscope (goal: under 1 ms), what a minute of live I/O sampling with the
# window open costs, on the simulated machine and on this machine's own drives (goal: under 1 % of a core each) and the resident size after a simulated hour (goal: within 10 % of
# its size after the first refresh). Beside them the command-line tool's `drevon --version` (goal: 10 ms), as the
# engines bench times it.
# Prints the median of ROUNDS repetitions of each (the minute and the hour run once, the tests three times) and
# exits 1 when a goal does not hold.
#
#   bench/studio/run.sh [ROUNDS]      default 5 repetitions
#
# STUDIO_BENCH_DIR overrides where the tests' files are kept (bench/studio/.work).
set -euo pipefail

source "$(dirname "$0")/../common.sh"
work="${STUDIO_BENCH_DIR:-$root/bench/studio/.work}"

make_work_folder "$work" STUDIO_BENCH_DIR

build_targets studio-bench

out=$(mktemp)
session=$(mktemp)
# A home of its own: the view model keeps its stores there.
home=$(mktemp -d)
trap 'rm -rf "$out" "$session" "$home"' EXIT
"$root/bench/engines/make-eight-disk-machine.py" "$root/Tests/Fixtures/machines/mac-mini-usb-ssd-failing-hdd" \
    "$home/eight-disks" >/dev/null
# The tests write in the work folder: the simulated machine has it as a writable volume on this machine's disk.
python3 - "$home/eight-disks/volumes.json" "$work" <<'PY'
import json, os, sys
path, folder = sys.argv[1:]
volumes = json.load(open(path))
disk = os.statvfs(folder)
free = disk.f_bavail * disk.f_frsize
volumes[folder] = {"availableBytes": free, "capacityBytes": disk.f_blocks * disk.f_frsize, "fileSystemType": "ext4",
                   "importantAvailableBytes": free, "internal": True, "readOnly": False}
json.dump(volumes, open(path, "w"), indent=2)
PY
# Runs the bench on the benchmarks FILTER picks, writing its figures to the file OUT. The offscreen platform's
# note on every window raised or resized is left out of what it prints.
studio_bench() {
    local filter=$1 out=$2
    DREVON_BENCH_MACHINE=$home/eight-disks DREVON_BENCH_WORK=$work HOME=$home XDG_RUNTIME_DIR=$home XDG_DATA_HOME= \
        XDG_CONFIG_HOME= XDG_CACHE_HOME= "$build/bench/studio/studio-bench" --benchmark_filter="$filter" \
        --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
        --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null \
        2> >(grep -v '^This plugin does not support' >&2)
}
rounds=${1:-5}
studio_bench -sessionMemory "$out"
# The session in a process of its own, so its first refresh is the studio's first work, as in the program.
studio_bench sessionMemory "$session"
python3 - "$build/Drevon.app/Contents/MacOS/drevon" "$root/bench" "$out" "$session" <<'PY'
import json, os, sys
sys.path.insert(0, sys.argv[2])
from program_timing import median_run_ms

runs = [run for path in sys.argv[3:] for run in json.load(open(path))["benchmarks"]]
to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
stall_tests = ["selfTest", "firstAid", "consistency", "capacity", "speedThermal", "seekProfile", "cacheCliff",
               "surfaceScan"]
# name: (the statistic the goal is checked on: the median, but the longest stall for the main thread's stalls and
# the one run of the minute and the hour; the figure: the time in ms or a counter; its unit; the limit)
goals = {"firstWindow": ("median", "ms", "ms", 1000.0),
         "refreshStall": ("max", "ms", "ms", 50.0),
         **{f"testStall/{name}": ("max", "ms", "ms", 50.0) for name in stall_tests},
         "heatMapProgress/512": ("median", "ms", "ms", 2.0),
         "oscilloscopeSample": ("median", "ms", "ms", 1.0),
         "liveSamplingCost": ("once", "corePercent", "% of a core", 1.0),
         "liveSamplingCostRealHost": ("once", "corePercent", "% of a core", 1.0),
         "sessionMemory": ("once", "growthPercent", "% growth", 10.0)}


def named(run, name):
    return run["run_name"] == name or run["run_name"].startswith(name + "/")


def run_of(name, statistic):
    if statistic == "once":
        return next(r for r in runs if named(r, name) and r["run_type"] == "iteration")
    return next(r for r in runs if named(r, name) and r.get("aggregate_name") == statistic)


print("load average over the last 1, 5 and 15 minutes: " + ", ".join(f"{load:.1f}" for load in os.getloadavg()))
failed = False
for name, (statistic, figure, unit, limit) in goals.items():
    run = run_of(name, statistic)
    value = run["real_time"] * to_ms[run["time_unit"]] if figure == "ms" else run[figure]
    ok = value <= limit
    failed |= not ok
    note = run.get("label", "")
    print(f"{name:26} {statistic:6} {value:9.3f} {unit:11} goal ≤ {limit:g}   {'met' if ok else 'NOT MET'}"
          + (f"   ({note})" if note else ""))
for name in ("liveSamplingCost", "liveSamplingCostRealHost"):
    live = run_of(name, "once")
    print(f"{'':26} {live['samplesShown']:.0f} samples in the trace of {name} at the end")
session = run_of("sessionMemory", "once")
print(f"{'':26} resident {session['firstMiB']:.1f} MiB after the first refresh, {session['afterScanMiB']:.1f} MiB after"
      f" the scan and exports, {session['lastMiB']:.1f} MiB after the hour ({session['refreshes']:.0f} refreshes,"
      f" simulated in {session['real_time']:.0f} s); anonymous {session['firstAnonymousMiB']:.1f} and"
      f" {session['lastAnonymousMiB']:.1f} MiB")
version = median_run_ms([sys.argv[1], "--version"], 21)
floor = median_run_ms(["/bin/true"], 21)
ok = version <= 10
failed |= not ok
print(f"{'drevon --version':26} median {version:9.3f} ms          goal ≤ 10   {'met' if ok else 'NOT MET'}"
      f"   (/bin/true {floor:.1f} ms)")
sys.exit(1 if failed else 0)
PY
