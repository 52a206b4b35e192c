#!/usr/bin/env bash
# Runs every bench of the project: each folder of bench/ with a run.sh is one, run in name order
# with the same number of rounds. Exits 1 when any bench reports a goal that does not hold.
#
#   bench/run.sh [ROUNDS]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/*/run.sh; do
    name=$(basename "$(dirname "$script")")
    echo "== $name"
    bash "$script" "$@" || { echo "== $name: goals not met or run failed"; status=1; }
done
exit $status
