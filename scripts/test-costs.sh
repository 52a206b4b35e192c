#!/usr/bin/env bash
# Writes Tests/TestCosts.txt from the durations ctest kept in a build folder (default build/debug): the tests
# that took 3 seconds or more, longest first, in ctest's own format. Run it after a whole `make test`, best
# on two cores (taskset -c 0,1), the machine CI has at least.
set -euo pipefail
cd "$(dirname "$0")/.."
data="${1:-build/debug}/Testing/Temporary/CTestCostData.txt"
{
  awk '$0 == "---" { exit } NF == 3 && $3 >= 3' "$data" | sort -k3,3 -g -r
  echo ---
} > Tests/TestCosts.txt
