#!/usr/bin/env python3
"""Times `kalvix r o TREE` against the baseline walker and detox on fresh generated trees.

    bench/walk_bench.py [--kalvix build/kalvix] [--against OTHER_KALVIX] [-n 100000]
                        [--runs 10] [--shared ../shared] [--jobs] [--journal] [--tmp DIR]
                        [--options "PROGRAM OPTIONS"]... [--terminal]

Every timed run gets a tree of its own, built by the shared generator on tmpfs just before
it; the tools take turns so that drift of the machine touches them alike. Prints the median
wall time of each tool and their ratios to ref_walk. --against times a second build of
kalvix (an earlier commit's, say) in the same turns. --jobs times `kalvix --jobs N` for N
of 1, 2, 4, 8 and the cores this process may run on (as taskset leaves them), the speed-up
curve, in the same turns. --journal times `kalvix --journal FILE` beside the plain run, a
journal of its own for each run on the same file system as the tree. --tmp puts the trees
on another file system: /var/tmp for ext4 where the root is ext4. --options times
`kalvix PROGRAM OPTIONS r o TREE` too, and prints its ratio to the plain run
(`--options=--progress`); --terminal gives every kalvix run a pseudo-terminal for its
standard error, drained as a terminal would be.
"""
import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def build_ref_walk(shared, workdir):
    exe = os.path.join(workdir, "ref_walk")
    subprocess.run(["gcc", "-O2", "-o", exe, os.path.join(shared, "bench", "ref_walk.c")],
                   check=True)
    return exe


def make_tree(shared, root, entries):
    subprocess.run([sys.executable, os.path.join(shared, "bench", "gen_tree.py"), root,
                    "-n", str(entries)], check=True, stderr=subprocess.DEVNULL)


def drain(master):
    while True:
        try:
            if not os.read(master, 65536):
                return
        except OSError:  # EIO: the program has ended
            return


def timed(command, terminal=False):
    if not terminal:
        start = time.perf_counter()
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start, result.returncode
    master, slave = os.openpty()
    reader = threading.Thread(target=drain, args=(master,))
    reader.start()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    code = process.wait()
    elapsed = time.perf_counter() - start
    reader.join()
    os.close(master)
    return elapsed, code


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--kalvix", default=os.path.join(REPO, "build", "kalvix"))
    ap.add_argument("--against", help="another kalvix executable to time beside it")
    ap.add_argument("--shared", default=os.path.join(os.path.dirname(REPO), "shared"))
    ap.add_argument("-n", "--entries", type=int, default=100000)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--tmp", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    ap.add_argument("--no-detox", action="store_true")
    ap.add_argument("--journal", action="store_true",
                    help="time kalvix --journal FILE beside the run without")
    ap.add_argument("--jobs", action="store_true",
                    help="time kalvix --jobs N for 1, 2, 4, 8 and the available cores")
    ap.add_argument("--options", action="append", default=[],
                    help="time kalvix with these program options too")
    ap.add_argument("--terminal", action="store_true",
                    help="kalvix's standard error on a pseudo-terminal")
    a = ap.parse_args()

    workdir = tempfile.mkdtemp(prefix="kalvix-bench-", dir=a.tmp)
    try:
        tools = {
            "kalvix": lambda tree: [a.kalvix, "r", "o", tree],
            "ref_walk": lambda tree: [build_ref_walk(a.shared, workdir), tree],
        }
        ref_exe = tools["ref_walk"](None)[0]
        tools["ref_walk"] = lambda tree: [ref_exe, tree]
        if a.against:
            tools["against"] = lambda tree: [a.against, "r", "o", tree]
        journal = os.path.join(workdir, "journal")
        if a.journal:
            tools["journal"] = lambda tree: [a.kalvix, "--journal", journal, "r", "o", tree]
        if a.jobs:
            for jobs in sorted({1, 2, 4, 8, len(os.sched_getaffinity(0))}):
                tools["jobs %d" % jobs] = (
                    lambda tree, jobs=jobs: [a.kalvix, "--jobs", str(jobs), "r", "o", tree])
        for options in a.options:
            tools["kalvix " + options] = (
                lambda tree, options=options: [a.kalvix] + shlex.split(options) + ["r", "o", tree])
        if not a.no_detox and shutil.which("detox"):
            tools["detox"] = lambda tree: ["detox", "-r", tree]
        times = {name: [] for name in tools}
        for run in range(a.runs):
            for name, command in tools.items():
                tree = os.path.join(workdir, "tree")
                make_tree(a.shared, tree, a.entries)
                elapsed, code = timed(command(tree), a.terminal and name.startswith("kalvix"))
                # 3: complete, with names kept because their Latin name was taken.
                if name != "ref_walk" and name != "detox" and code not in (0, 3):
                    sys.exit("walk_bench: %s exited with %d" % (name, code))
                times[name].append(elapsed)
                shutil.rmtree(tree)
                if os.path.exists(journal):
                    os.unlink(journal)
            print("run %d: %s" % (run + 1, "  ".join(
                "%s %.3f s" % (name, t[-1]) for name, t in times.items())), file=sys.stderr)
        base = statistics.median(times["ref_walk"])
        # The mount's own type: the file system's magic number does not tell ext4 from ext2.
        fstype = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "--target", workdir],
                                capture_output=True, text=True).stdout.strip()
        print("%d entries on %s, %d runs each, %d cores, medians:" %
              (a.entries, fstype, a.runs, len(os.sched_getaffinity(0))))
        for name, t in times.items():
            median = statistics.median(t)
            print("  %-9s %.3f s  %.2f x ref_walk" % (name, median, median / base))
        plain = statistics.median(times["kalvix"])
        for options in a.options:
            print("kalvix %s: %.3f x kalvix" %
                  (options, statistics.median(times["kalvix " + options]) / plain))
        if a.journal:
            print("journaled run: %.3f x the run without" %
                  (statistics.median(times["journal"]) / statistics.median(times["kalvix"])))
        if a.jobs:
            one = statistics.median(times["jobs 1"])
            print("speed-up over --jobs 1: %s" % "  ".join(
                "%s: %.2f" % (name[5:], one / statistics.median(t))
                for name, t in times.items() if name.startswith("jobs ")))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
