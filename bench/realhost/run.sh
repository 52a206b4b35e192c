#!/usr/bin/env bash
# `drevon status --json` on this Linux machine as it stands, with four disk images attached to loop devices, one of
# them over a slow medium (every read takes 2 s, served over FUSE by the failing-medium test program): the median
# run after the first listing (goal: 300 ms; a listing that read the disks again, or waited for the slow disk's
# probe, would pause at every slow read), beside the same command on the eight-drive simulated machine. Then how
# long the slow disk's one probe took to list its label, and how many reads it asked of the medium. Needs root, /dev/fuse and losetup; anywhere else it
# says so and is left out. Everything it attaches and mounts is taken down again.
#
#   bench/realhost/run.sh [ROUNDS]      default 5 rounds of 11 runs each
set -euo pipefail

source "$(dirname "$0")/../common.sh"

if [ "$(id -u)" -ne 0 ] || [ ! -e /dev/fuse ] || ! command -v losetup >/dev/null; then
    echo "realhost: needs root, /dev/fuse and losetup; left out"
    exit 0
fi

build_targets drevon-cli drevon_host_tools failing-medium

work=$(mktemp -d)
loops=()
server=
cleanup() {
    for loop in "${loops[@]}"; do losetup -d "$loop" 2>/dev/null || true; done
    if [ -n "$server" ]; then
        fusermount3 -u "$work/slow" 2>/dev/null || true
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

size=$((32 << 20))
for name in one two three slow; do
    truncate -s "$size" "$work/$name.img"
    mkfs.ext4 -q -F -L "bench-$name" "$work/$name.img"
done
mkdir "$work/slow"
: >"$work/faults"
"$build/Tests/bin/failing-medium" "$work/slow" "$size" "$work/faults" 2000 "$work/slow.img" \
    "$work/slow-reads" &
server=$!
for _ in $(seq 100); do
    [ -e "$work/slow/medium" ] && break
    sleep 0.05
done
for image in "$work/one.img" "$work/two.img" "$work/three.img" "$work/slow/medium"; do
    loops+=("$(losetup -f --show -r "$image")")
done

"$root/bench/engines/make-eight-disk-machine.py" "$root/Tests/Fixtures/machines/mac-mini-usb-ssd-failing-hdd" \
    "$work/eight-disks" >/dev/null

python3 - "$build/Drevon.app/Contents/MacOS/drevon" "$root/bench" "$work/eight-disks" "${1:-5}" \
    "$work/slow-reads" "${loops[@]}" <<'PY'
import json, os, statistics, subprocess, sys, threading, time
sys.path.insert(0, sys.argv[2])
from program_timing import median_run_ms

drevon, machine, rounds, slow_reads, loops = sys.argv[1], sys.argv[3], int(sys.argv[4]), sys.argv[5], sys.argv[6:]
# The slow disk's probe, started by the first listing, runs on alone while the later runs are timed; its
# findings land in root's probe store, which is watched here without starting any program.
slow_kernel_name = os.path.basename(loops[-1])
slow_labelled = []


def watch_slow_probe():
    while time.perf_counter() - started < 300:
        try:
            with open("/run/drevon/disk-content.json") as store:
                disks = json.load(store).get("disks", [])
        except (OSError, ValueError):
            disks = []
        if any(disk.get("kernelName") == slow_kernel_name and
               any(found.get("label") == "bench-slow" for found in disk.get("content", [])) for disk in disks):
            slow_labelled.append(time.perf_counter() - started)
            return
        time.sleep(0.2)


started = time.perf_counter()
slow_probe = threading.Thread(target=watch_slow_probe)
slow_probe.start()
first = subprocess.run([drevon, "status", "--json"], capture_output=True, text=True)
first_ms = (time.perf_counter() - started) * 1000
if first.returncode != 0:
    sys.exit(f"drevon status --json failed ({first.returncode}):\n{first.stderr}")
drives = json.loads(first.stdout)
count = len(drives) if isinstance(drives, list) else len(drives.get("drives", drives))
real = [median_run_ms([drevon, "status", "--json"], 11) for _ in range(rounds)]
simulated = [median_run_ms([drevon, "status", "--json"], 11, {"DREVON_HOST_FIXTURE": machine}) for _ in range(rounds)]
real_ms, simulated_ms = statistics.median(real), statistics.median(simulated)
print("load average over the last 1, 5 and 15 minutes: " + ", ".join(f"{load:.1f}" for load in os.getloadavg()))
print(f"drevon status --json, this machine ({count} drives inspected; {len(loops)} images listed beside them on"
      f" {', '.join(loops)}, one of them read at 2 s a read)")
print(f"  first listing {first_ms:9.1f} ms")
ok = real_ms <= 300
print(f"  later, median {real_ms:9.1f} ms   goal <= 300   {'met' if ok else 'NOT MET'}")
print(f"drevon status --json, simulated machine of 8 drives   median {simulated_ms:9.1f} ms")
slow_probe.join()
with open(slow_reads) as reads:
    read_count = sum(1 for _ in reads)
listed = f"{slow_labelled[0]:.1f} s after the first listing began" if slow_labelled else "not within 300 s"
print(f"slow disk listed with its label {listed}; its medium was asked {read_count} reads")
sys.exit(0 if ok else 1)
PY
