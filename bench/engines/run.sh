#!/usr/bin/env bash
# The drive test engines beside the standard tools a user would pick instead (fio, f3), on the same
# files of this checkout's disk (never tmpfs, which refuses uncached reads). Prints the medians of
# every figure, the ratios and whether each gated goal holds; exits 1 when one does not.
#
#   bench/engines/run.sh [ROUNDS]              default 5 rounds
#   bench/engines/run.sh ROUNDS cache-cliff    the cache-cliff profiles alone (160, 256 and 512 MiB)
#   bench/engines/run.sh ROUNDS consistency    the double-read check alone beside fio and SHA-256
#
# ENGINE_BENCH_DIR overrides where the files are kept (bench/engines/.work).
set -euo pipefail

source "$(dirname "$0")/../common.sh"
work="${ENGINE_BENCH_DIR:-$root/bench/engines/.work}"

make_work_folder "$work" ENGINE_BENCH_DIR

build_targets engine-bench drevon-cli drevon_host_tools

exec python3 "$root/bench/engines/compare.py" --build "$build" --work "$work" \
    --machine "$root/Tests/Fixtures/machines/mac-mini-usb-ssd-failing-hdd" --rounds "${1:-5}" ${2:+--only "$2"}
