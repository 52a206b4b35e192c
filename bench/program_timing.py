"""How long a program takes from its start to its end, as the benches time the command-line tool."""
import os
import statistics
import subprocess
import sys
import time


def median_run_ms(command, runs, env=None):
    """The median wall time in ms of `runs` runs of `command` to their end, with `env` over this
    process's environment; exits when a run fails."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run([str(c) for c in command], capture_output=True, text=True,
                              env={**os.environ, **(env or {})})
        times.append((time.perf_counter() - start) * 1000)
        if done.returncode != 0:
            sys.exit(f"failed ({done.returncode}): {' '.join(map(str, command))}\n{done.stdout}{done.stderr}")
    return statistics.median(times)
