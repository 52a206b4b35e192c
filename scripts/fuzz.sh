#!/usr/bin/env bash
# Runs every fuzz target in build/fuzz for FUZZ_SECONDS each (default 120), FUZZ_JOBS targets at a time
# (default 1), and prints what each did and the totals. New inputs go to build/fuzz/corpus/<target>; a crash,
# hang, leak or sanitizer report leaves its input in build/fuzz/findings/<target>/ and fails the run.
# FUZZ_TARGETS limits the run to the targets named (space-separated, e.g. "Fat32Image KernelLogText").
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
seconds="${FUZZ_SECONDS:-120}"
jobs="${FUZZ_JOBS:-1}"

targets=()
for program in "$build"/fuzz/fuzz-*; do
  name="${program##*/fuzz-}"
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built in $build/fuzz"; exit 1; }

run_one() {
  local name="$1"
  mkdir -p "$build/corpus/$name" "$build/findings/$name" "$build/logs"
  local status=0
  "$build/fuzz/fuzz-$name" "$build/corpus/$name" "$root/Tests/Fuzz/Corpus/$name" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name/" >"$build/logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$name.status"
}
export -f run_one
export build root seconds

echo "fuzz: ${#targets[@]} targets, ${seconds} s each, ${jobs} at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

stat() { grep -m1 "^stat::$2:" "$build/logs/$1.log" | awk '{print $2}' || true; }
total_runs=0
total_new=0
findings=0
printf '%-28s %14s %10s %8s %s\n' target runs "new inputs" corpus result
for name in "${targets[@]}"; do
  runs="$(stat "$name" number_of_executed_units)"
  new="$(stat "$name" new_units_added)"
  corpus="$(find "$build/corpus/$name" "$root/Tests/Fuzz/Corpus/$name" -type f 2>/dev/null | wc -l)"
  status="$(cat "$build/logs/$name.status")"
  found="$(find "$build/findings/$name" -type f | wc -l)"
  result=ok
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    result="FINDING (exit $status, see $build/logs/$name.log)"
    findings=$((findings + 1))
  fi
  printf '%-28s %14s %10s %8s %s\n' "$name" "${runs:-0}" "${new:-0}" "$corpus" "$result"
  total_runs=$((total_runs + ${runs:-0}))
  total_new=$((total_new + ${new:-0}))
done
echo "fuzz: total ${total_runs} runs, ${total_new} new inputs, ${findings} targets with findings, ${#targets[@]} targets x ${seconds} s"
[ "$findings" -eq 0 ]
