#!/usr/bin/env bash
# The drive test engines beside the standard tools a user would pick instead (fio, f3), on the same
# files of this checkout's disk (never tmpfs, which refuses uncached reads). Prints the medians of
# every figure, the ratios and whether each gated goal holds; exits 1 when one does not.
#
#   bench/engines/run.sh [ROUNDS]      default 5 rounds
#
# ENGINE_BENCH_DIR overrides where the files are kept (bench/engines/.work).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/release"
work="${ENGINE_BENCH_DIR:-$root/bench/engines/.work}"

mkdir -p "$work"
if [ "$(stat -f -c %T "$work")" = tmpfs ]; then
    echo "run.sh: $work is on tmpfs; set ENGINE_BENCH_DIR to a folder on a disk" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target engine-bench drevon-cli drevon_host_tools -j 4 >/dev/null

exec python3 "$root/bench/engines/compare.py" --build "$build" --work "$work" \
    --machine "$root/Tests/Fixtures/machines/mac-mini-usb-ssd-failing-hdd" --rounds "${1:-5}"
