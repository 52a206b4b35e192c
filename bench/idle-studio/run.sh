#!/usr/bin/env bash
# The idle studio beside other programs that attach, mount, unmount and detach disk images: its CPU time and the
# programs it starts over DURATION seconds (default 300), after a warm-up that lets its first refresh end. The
# studio runs offscreen with a private home, as root or as the account IDLE_STUDIO_USER names; the images are ext4
# files of 16 MiB attached to loop devices, mounted and taken down again, one every PERIOD seconds (default 3), with
# a memory file system mounted and unmounted beside each, after a quiet minute measured alike. Others' MOUNTS memory
# file systems (default 150) stand mounted throughout. Goals: no program started while only images come and go, and
# under 0.5 % of one core. Needs root and losetup; anywhere else it says so and is left out.
#
#   bench/idle-studio/run.sh        IDLE_STUDIO_DURATION, IDLE_STUDIO_PERIOD, IDLE_STUDIO_MOUNTS, IDLE_STUDIO_USER
#                                   and IDLE_STUDIO_WORK choose others; IDLE_STUDIO_BUILD names a build folder to take
#                                   the studio from as it is
set -euo pipefail

source "$(dirname "$0")/../common.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v losetup >/dev/null || ! command -v strace >/dev/null; then
    echo "idle-studio: needs root, losetup and strace; left out"
    exit 0
fi

duration=${IDLE_STUDIO_DURATION:-300}
period=${IDLE_STUDIO_PERIOD:-3}
standing=${IDLE_STUDIO_MOUNTS:-150}
user=${IDLE_STUDIO_USER:-}
warmup=20

if [ -n "${IDLE_STUDIO_BUILD:-}" ]; then
    build=$IDLE_STUDIO_BUILD
else
    build_targets drevon_bundle
fi

work=${IDLE_STUDIO_WORK:-$root/bench/idle-studio/.work}
make_work_folder "$work" IDLE_STUDIO_WORK
home=$(mktemp -d "$work/home.XXXXXX")
mkdir -m 0700 -p "$home/runtime" "$home/mnt" "$home/memory" "$home/standing"
tracer=
studio=
watcher=
loop=
cleanup() {
    for folder in "$home/mnt" "$home/memory" "$home"/standing/*; do
        if mountpoint -q "$folder"; then umount "$folder" || true; fi
    done
    if [ -n "$loop" ]; then losetup -d "$loop" 2>/dev/null || true; fi
    # The studio first: the tracer lets go of it when it is ended itself, and the studio would go on.
    if [ -n "$studio" ]; then kill "$studio" 2>/dev/null || true; fi
    for pid in $tracer $watcher; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$home"
}
trap cleanup EXIT

truncate -s 16M "$home/template.img"
mkfs.ext4 -q -F "$home/template.img"

for number in $(seq "$standing"); do
    mkdir "$home/standing/$number"
    mount -t tmpfs -o size=64k "others-$number" "$home/standing/$number"
done

# Every program the studio starts is one execve in the trace.
as_user=()
if [ -n "$user" ]; then
    chown -R "$user:" "$home/runtime"
    chown "$user:" "$home"
    as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
fi
env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
    strace -f -qq -e trace=execve -e signal=none -o "$home/exec.log" \
    "${as_user[@]}" "$build/Drevon.app/Contents/MacOS/Drevon" >"$home/studio.log" 2>&1 &
tracer=$!
for _ in $(seq 50); do
    studio=$(pgrep -P "$tracer" -f 'MacOS/Drevon' | head -n1 || true)
    [ -n "$studio" ] && break
    sleep 0.2
done
[ -n "$studio" ] || { echo "idle-studio: the studio did not start"; cat "$home/studio.log"; exit 1; }
sleep "$warmup"

ticks() { awk '{ print $14 + $15 + $16 + $17 }' "/proc/$studio/stat"; }
runs() { grep -c 'execve(' "$home/exec.log" || true; }
started_at_launch=$(runs)  # its own start and its first refresh
hz=$(getconf CLK_TCK)

# A quiet minute first: what the studio costs when nobody attaches anything here (others on the machine may).
quiet_ticks=$(ticks)
quiet_runs=$(runs)
sleep 60
quiet_cpu=$(echo "scale=3; ($(ticks) - $quiet_ticks) / $hz" | bc)
echo "idle-studio: quiet minute: studio CPU ${quiet_cpu} s, $(($(runs) - quiet_runs)) programs started"
ticks_before=$(ticks)
runs_before=$(runs)
lines_before=$(wc -l <"$home/exec.log")
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# The mounts of the whole machine while the images come and go: a drive's (not an image's) explains a refresh.
findmnt --poll -o ACTION,SOURCE,MAJ:MIN,TARGET >"$home/mounts.log" 2>/dev/null &
watcher=$!
cycles=0
end=$((SECONDS + duration))
while [ "$SECONDS" -lt "$end" ]; do
    cp --sparse=always "$home/template.img" "$home/image.img"
    loop=$(losetup -f --show "$home/image.img")
    mount "$loop" "$home/mnt"
    mount -t tmpfs -o size=64k others-churn "$home/memory"
    sleep 1
    umount "$home/memory"
    umount "$home/mnt"
    losetup -d "$loop"
    loop=
    cycles=$((cycles + 1))
    sleep "$period"
done

kill -0 "$studio" 2>/dev/null || { echo "idle-studio: the studio ended early"; cat "$home/studio.log"; exit 1; }
ticks_after=$(ticks)
runs_after=$(runs)
cpu_seconds=$(echo "scale=3; ($ticks_after - $ticks_before) / $hz" | bc)
cpu_percent=$(echo "scale=3; 100 * $cpu_seconds / $duration" | bc)
started=$((runs_after - runs_before))

echo "idle-studio: studio as $(ps -o user= -p "$studio"), ${standing} others' memory file systems standing, $started_at_launch programs at its launch"
echo "idle-studio: $cycles images attached, mounted, unmounted and detached over ${duration} s, a memory file system beside each"
echo "idle-studio: studio CPU ${cpu_seconds} s (${cpu_percent} % of one core), $started programs started"
{ tail -n +"$((lines_before + 1))" "$home/exec.log" | grep -o 'execve("[^"]*' || true; } | sed 's/execve("//' | sort | uniq -c
echo "idle-studio: load before ${load_before}, after $(cut -d' ' -f1-3 /proc/loadavg)"
echo "idle-studio: mounts and unmounts by others of other than loop devices meanwhile:"
grep -v -e '/dev/loop' -e '^ACTION' -e "$home/" "$home/mounts.log" || true

status=0
[ "$started" -eq 0 ] || { echo "idle-studio: goal missed: programs started for images"; status=1; }
[ "$(echo "$cpu_percent < 0.5" | bc)" -eq 1 ] || { echo "idle-studio: goal missed: CPU"; status=1; }
exit $status
