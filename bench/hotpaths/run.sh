#!/usr/bin/env bash
# The in-process hot paths behind the gated figures (scoring, the status JSON bundle, the kernel
# log scan, the double-read check's digest, a surface scan's bookkeeping), with Google Benchmark.
# Reported, not gated: prints the median of ROUNDS repetitions of each.
#
#   bench/hotpaths/run.sh [ROUNDS]      default 5 repetitions
set -euo pipefail

source "$(dirname "$0")/../common.sh"
build_targets hotpath-bench

exec "$build/bench/hotpaths/hotpath-bench" --benchmark_repetitions="${1:-5}" \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.2
