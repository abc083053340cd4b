#!/usr/bin/env python3
"""Times the whole process of `kalvix r o EMPTY_DIR` against the baseline walker.

    bench/startup_bench.py [--kalvix build/kalvix] [--against OTHER_KALVIX] [--runs 300]
                           [--shared ../shared]

A run over an empty directory is all start and end: the loading of the program and its
libraries, the command line, one directory opened and listed. The tools take turns, each
spawned straight from this process and waited for with wait4, so that the harness costs
them alike; prints the median wall time of each and its ratio to ref_walk.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def spawn_and_wait(command, devnull):
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status, _ = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    return elapsed, os.waitstatus_to_exitcode(status)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--kalvix", default=os.path.join(REPO, "build", "kalvix"))
    ap.add_argument("--against", help="another kalvix executable to time beside it")
    ap.add_argument("--shared", default=os.path.join(os.path.dirname(REPO), "shared"))
    ap.add_argument("--runs", type=int, default=300)
    a = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="kalvix-startup-") as workdir:
        ref_walk = os.path.join(workdir, "ref_walk")
        subprocess.run(["gcc", "-O2", "-o", ref_walk,
                        os.path.join(a.shared, "bench", "ref_walk.c")], check=True)
        empty = os.path.join(workdir, "empty")
        os.mkdir(empty)
        tools = {"kalvix": [os.path.abspath(a.kalvix), "r", "o", empty],
                 "ref_walk": [ref_walk, empty]}
        if a.against:
            tools["against"] = [os.path.abspath(a.against), "r", "o", empty]
        times = {name: [] for name in tools}
        devnull = os.open(os.devnull, os.O_WRONLY)
        for _ in range(a.runs):
            for name, command in tools.items():
                elapsed, code = spawn_and_wait(command, devnull)
                if code != 0:
                    sys.exit("startup_bench: %s exited with %d" % (name, code))
                times[name].append(elapsed)
        base = statistics.median(times["ref_walk"])
        for name, values in times.items():
            median = statistics.median(values)
            print("%-9s %7.3f ms  %5.2f x ref_walk" % (name, median * 1e3, median / base))


if __name__ == "__main__":
    main()
