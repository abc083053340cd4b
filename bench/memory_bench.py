#!/usr/bin/env python3
"""Peak memory of `kalvix r o TREE` (default jobs) against `kalvix --jobs 1 r o TREE` over a
generated tree of a million entries on tmpfs.

    bench/memory_bench.py [--kalvix build/kalvix] [--against OTHER_KALVIX] [-n 1000000]
                          [--runs 1] [--shared ../shared] [--tmp /dev/shm]

Every run gets a fresh tree from the shared generator, and GNU time (/usr/bin/time, of the
Debian package time) reports its peak resident set. Prints the medians in KiB and the
default run's ratio to the one-job run's; --against measures another build's default run
in the same turns (an earlier commit's, say). Only one tree exists at a time: a million
entries take a million of tmpfs's inodes.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import walk_bench  # noqa: E402


def peak_kib(command):
    with tempfile.NamedTemporaryFile() as peak:
        code = subprocess.run(["/usr/bin/time", "--quiet", "-f", "%M", "-o", peak.name, *command],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        # 3: complete, with names kept because their Latin name was taken.
        if code not in (0, 3):
            sys.exit("memory_bench: %s exited with %d" % (" ".join(command), code))
        return int(peak.read())


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--kalvix", default=os.path.join(REPO, "build", "kalvix"))
    ap.add_argument("--against", help="another kalvix executable to measure beside it")
    ap.add_argument("--shared", default=os.path.join(os.path.dirname(REPO), "shared"))
    ap.add_argument("-n", "--entries", type=int, default=1000000)
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--tmp", default="/dev/shm")
    a = ap.parse_args()
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("memory_bench: /usr/bin/time is missing (scripts/deps.sh installs it)")

    tools = {
        "default": [a.kalvix, "r", "o"],
        "--jobs 1": [a.kalvix, "--jobs", "1", "r", "o"],
    }
    if a.against:
        tools["against, default"] = [a.against, "r", "o"]
    peaks = {name: [] for name in tools}
    workdir = tempfile.mkdtemp(prefix="kalvix-memory-", dir=a.tmp)
    try:
        for run in range(a.runs):
            for name, command in tools.items():
                tree = os.path.join(workdir, "tree")
                walk_bench.make_tree(a.shared, tree, a.entries)
                peaks[name].append(peak_kib(command + [tree]))
                shutil.rmtree(tree)
            print("run %d: %s" % (run + 1, "  ".join(
                "%s %d KiB" % (name, p[-1]) for name, p in peaks.items())), file=sys.stderr)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    one = statistics.median(peaks["--jobs 1"])
    print("%d entries on %s, %d runs each, %d cores, peak resident set, medians:" % (
        a.entries, walk_bench.fstype_of(a.tmp), a.runs, len(os.sched_getaffinity(0))))
    for name, p in peaks.items():
        median = statistics.median(p)
        print("  %-17s %7d KiB  %.2f x --jobs 1" % (name, median, median / one))


if __name__ == "__main__":
    main()
