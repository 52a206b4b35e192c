#!/usr/bin/env bash
# `drevon status --json` on this Linux machine as it stands, with four disk images attached to loop devices, one of
# them over a slow medium (every read takes 2 s, served over FUSE by the failing-medium test program): the median
# run after the first listing (goal: 300 ms; a listing that read the disks again, or waited for the slow disk's
# probe, would pause at every slow read), beside the same command on the eight-drive simulated machine. Then how
# long the slow disk's one probe took to list its label, and how many reads it asked of the medium. Needs root, /dev/fuse and losetup; anywhere else it
# says so and is left out. Everything it attaches and mounts is taken down again.
#
# Then `check`, `triage` and `audit` the same way: each within 2 x the simulated machine's time in the same rounds.
# Last `blockers` of one of the images, mounted read-only, named as a disk and as its mount point: the disk's
# within 2 x the mount point's (naming a disk's volumes reads no drive). The load is printed before and after.
#
#   bench/realhost/run.sh [ROUNDS] [MORE]   default 5 rounds (11 runs of status, 5 of the others, in each); MORE
#                                           blank sparse 8 MiB images attached beside the four (default 0), for a
#                                           machine with many block devices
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
    umount "$work/mounted" 2>/dev/null || true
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
more=${2:-0}
for number in $(seq "$more"); do
    truncate -s 8M "$work/more-$number.img"
    loops+=("$(losetup -f --show -r "$work/more-$number.img")")
done

mkdir "$work/mounted"
mount -o ro "${loops[0]}" "$work/mounted"

"$root/bench/engines/make-eight-disk-machine.py" "$root/Tests/Fixtures/machines/mac-mini-usb-ssd-failing-hdd" \
    "$work/eight-disks" >/dev/null

python3 - "$build/Drevon.app/Contents/MacOS/drevon" "$work/mounted" "$work/eight-disks" "${1:-5}" \
    "$work/slow-reads" "$more" "${loops[@]::4}" <<'PY'
import json, os, statistics, subprocess, sys, threading, time

drevon, mounted, machine, rounds, slow_reads = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
more, loops = int(sys.argv[6]), sys.argv[7:]
print("load average over the last 1, 5 and 15 minutes, at the start: " +
      ", ".join(f"{load:.1f}" for load in os.getloadavg()))
# The slow disk's probe, started by the first listing, runs on alone while the later runs are timed; its
# findings land in root's probe store, which is watched here without starting any program.
slow_kernel_name = os.path.basename(loops[-1])
# This attach of it: a loop device used again keeps its name, and root's probe store may still hold the entry of
# the one before.
with open(f"/sys/block/{slow_kernel_name}/diskseq") as sequence:
    slow_sequence = int(sequence.read())
slow_labelled = []


def watch_slow_probe():
    while time.perf_counter() - started < 300:
        try:
            with open("/run/drevon/disk-content.json") as store:
                disks = json.load(store).get("disks", [])
        except (OSError, ValueError):
            disks = []
        if any(disk.get("kernelName") == slow_kernel_name and disk.get("diskSequence") == slow_sequence and
               any(found.get("label") == "bench-slow" for found in disk.get("content", [])) for disk in disks):
            slow_labelled.append(time.perf_counter() - started)
            return
        time.sleep(0.2)


def median_ms(command, runs, env=None):
    """The median wall time of `runs` runs; every run must end as the first did (a check's verdict is its
    exit status)."""
    times, statuses = [], set()
    for _ in range(runs):
        begin = time.perf_counter()
        done = subprocess.run(command, capture_output=True, text=True, env={**os.environ, **(env or {})})
        times.append((time.perf_counter() - begin) * 1000)
        statuses.add(done.returncode)
        if done.returncode not in (0, 1, 2) or len(statuses) > 1:
            sys.exit(f"{' '.join(command)} failed ({done.returncode}):\n{done.stderr}")
    return statistics.median(times)


started = time.perf_counter()
slow_probe = threading.Thread(target=watch_slow_probe)
slow_probe.start()
first = subprocess.run([drevon, "status", "--json"], capture_output=True, text=True)
first_ms = (time.perf_counter() - started) * 1000
if first.returncode != 0:
    sys.exit(f"drevon status --json failed ({first.returncode}):\n{first.stderr}")
drives = json.loads(first.stdout)
count = len(drives) if isinstance(drives, list) else len(drives.get("drives", drives))
# The mounted image's disk as the listing names it.
listing = subprocess.run([os.path.join(os.path.dirname(drevon), "../Resources/bin/diskutil"), "list"],
                         capture_output=True, text=True).stdout
mounted_disk = next(line.split()[0] for line in listing.splitlines() if f" {loops[0]} " in line)
# Each command on this machine and on the simulated one, round by round, so both see the same load.
commands = [["status", "--json"], ["check"], ["triage"], ["audit"]]
real = {name[0]: [] for name in commands}
simulated = {name[0]: [] for name in commands}
blockers = {"disk": [], "mount point": []}
for _ in range(rounds):
    for command in commands:
        real[command[0]].append(median_ms([drevon, *command], 11 if command[0] == "status" else 5))
        simulated[command[0]].append(median_ms([drevon, *command], 11 if command[0] == "status" else 5,
                                               {"DREVON_HOST_FIXTURE": machine}))
    blockers["disk"].append(median_ms([drevon, "blockers", mounted_disk], 5))
    blockers["mount point"].append(median_ms([drevon, "blockers", mounted], 5))
print("load average over the last 1, 5 and 15 minutes, at the end: " +
      ", ".join(f"{load:.1f}" for load in os.getloadavg()))
blocks = len(os.listdir("/sys/block"))
print(f"this machine: {count} drives inspected, {blocks} block devices; {len(loops) + more} images listed beside them"
      f" ({', '.join(loops)}, one of them read at 2 s a read, and {more} blank ones)")
print(f"drevon status --json, this machine, first listing {first_ms:9.1f} ms")
ok = True
for command in commands:
    name = " ".join(command)
    real_ms, simulated_ms = statistics.median(real[command[0]]), statistics.median(simulated[command[0]])
    ratio = real_ms / simulated_ms
    met = ratio <= 2 and (command[0] != "status" or real_ms <= 300)
    ok = ok and met
    goal = "<= 300 ms and <= 2 x simulated" if command[0] == "status" else "<= 2 x simulated"
    print(f"drevon {name:15} this machine {real_ms:8.1f} ms   simulated 8 drives {simulated_ms:8.1f} ms"
          f"   ratio {ratio:4.2f}   goal {goal}   {'met' if met else 'NOT MET'}")
disk_ms, mount_ms = statistics.median(blockers["disk"]), statistics.median(blockers["mount point"])
met = disk_ms <= 2 * mount_ms
ok = ok and met
print(f"drevon blockers {mounted_disk:8} {disk_ms:8.1f} ms   blockers {mounted} {mount_ms:8.1f} ms"
      f"   ratio {disk_ms / mount_ms:4.2f}   goal <= 2 x the mount point's   {'met' if met else 'NOT MET'}")
slow_probe.join()
with open(slow_reads) as reads:
    read_count = sum(1 for _ in reads)
listed = f"{slow_labelled[0]:.1f} s after the first listing began" if slow_labelled else "not within 300 s"
print(f"slow disk listed with its label {listed}; its medium was asked {read_count} reads")
sys.exit(0 if ok else 1)
PY
