#!/usr/bin/env bash
# Writes Tests/TestCosts.txt from the durations ctest kept in a build folder (default build/debug): the tests
# that took 3 seconds or more, longest first, in ctest's own format. The folder keeps the durations of tests it
# no longer has, so only the tests ctest lists now are written. Run it after a whole `make test`, best on two
# cores (taskset -c 0,1), the machine CI has at least.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/debug}"
data="$build/Testing/Temporary/CTestCostData.txt"
{
  (cd "$build" && ctest -N) | sed -n 's/^ *Test *#[0-9]*: //p' |
    awk 'NR == FNR { known[$0] = 1; next } $0 == "---" { exit } NF == 3 && $3 >= 3 && ($1 in known)' - "$data" |
    sort -k3,3 -g -r
  echo ---
} > Tests/TestCosts.txt
