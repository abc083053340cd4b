#!/usr/bin/env python3
"""Times the Windows build's `kalvix.exe --jobs 1 r o TREE` against its default (the
cores the process may use) under Wine, on fresh generated trees.

    bench/walk_bench_wine.py [--kalvix build-windows/kalvix.exe] [-n 10000] [--runs 5]
                             [--shared ../shared] [--tmp /dev/shm] [--against OTHER_EXE]
                             [--journal]

One Wine session (tests/win32/wine_session.sh) serves every run. Every timed run gets a
tree of its own, built by the shared generator just before it; the runs take turns, after
a run over an empty directory that prices Wine's start. --against times another build's
`r o TREE` (an earlier commit's, say) in the same turns; --journal times both with
`--journal FILE`, a new file each run, beside them. Prints the median wall times.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
SESSION = os.path.join(REPO, "tests", "win32", "wine_session.sh")
WINE_RUN = os.path.join(REPO, "tests", "win32", "wine_run.sh")


def timed(state, kalvix, arguments):
    start = time.perf_counter()
    result = subprocess.run([WINE_RUN, state, kalvix] + arguments, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, result.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--kalvix", default=os.path.join(REPO, "build-windows", "kalvix.exe"))
    ap.add_argument("-n", type=int, default=10000, help="entries of each tree")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--shared", default=os.path.join(REPO, "..", "shared"))
    ap.add_argument("--tmp", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    ap.add_argument("--against", help="another kalvix.exe to time beside it")
    ap.add_argument("--journal", action="store_true", help="time --journal FILE beside it")
    args = ap.parse_args()
    kalvix = os.path.abspath(args.kalvix)
    work = tempfile.mkdtemp(prefix="kalvix-wine-bench-", dir=args.tmp)
    state = os.path.join(work, "session")
    subprocess.run(["bash", SESSION, "start", state], check=True)
    try:
        empty = os.path.join(work, "empty")
        os.mkdir(empty)
        runs = [("--jobs 1", kalvix, ["--jobs", "1"]), ("default", kalvix, [])]
        journal = os.path.join(work, "journal.txt")
        if args.journal:
            record = ["--journal", "Z:" + journal.replace("/", "\\")]
            runs.append(("--jobs 1 --journal FILE", kalvix, ["--jobs", "1"] + record))
            runs.append(("--journal FILE", kalvix, record))
        if args.against:
            runs.append(("--against, r o", os.path.abspath(args.against), []))
        times = {"start (empty directory)": []}
        times.update({name: [] for name, _, _ in runs})
        for run in range(args.runs):
            times["start (empty directory)"].append(
                timed(state, kalvix, ["r", "o", "Z:" + empty.replace("/", "\\")])[0])
            for name, program, options in runs:
                tree = os.path.join(work, "tree")
                subprocess.run([sys.executable, os.path.join(args.shared, "bench", "gen_tree.py"),
                                tree, "-n", str(args.n)], check=True, stderr=subprocess.DEVNULL)
                seconds, code = timed(state, program,
                                      options + ["r", "o", "Z:" + tree.replace("/", "\\")])
                if code not in (0, 3):
                    sys.exit("%s: exit %d" % (name, code))
                times[name].append(seconds)
                shutil.rmtree(tree)
                if os.path.exists(journal):
                    os.remove(journal)
        print("kalvix.exe r o TREE of %d entries under Wine, median of %d runs:"
              % (args.n, args.runs))
        for name, values in times.items():
            print("  %-24s %.3f s" % (name, statistics.median(values)))
    finally:
        subprocess.run(["bash", SESSION, "stop", state])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
