#!/usr/bin/env python3
"""Times `kalvix --jobs N r o TREE` for N of 1, 2, 4, 8, 16 and 32 against the baseline
walker on tmpfs, ext4 and sshfs, and draws the ratios against N as a PNG.

    /usr/bin/python3 bench/speedup_picture.py [--kalvix build/kalvix] [--shared ../shared]
        [--runs 5] [--jobs 1,2,4,8,16,32] [-n 100000] [--sshfs-entries 10000]
        [--fs tmpfs,ext4,sshfs] [--out docs/speedup.png]

Each file system is set up as `walk_bench.py --fs` sets it up (ext4 is /var/tmp, checked to
be ext4; sshfs is bench/sshfs_rig.py's mount over loopback with every cache off, torn down
after its runs), and timed as walk_bench.py times it: a fresh generated tree for every run,
the tools taking turns, medians. The baseline is ref_walk, or ref_walk_fallback on sshfs,
which refuses the rename ref_walk makes; sshfs gets a smaller tree, since each call there
is a round trip. matplotlib draws the picture: Debian's python3-matplotlib, for the
system's Python.
"""
import argparse
import os
import shutil
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import walk_bench  # noqa: E402


def sweep(a, fs, entries, counts):
    """Median seconds of the baseline and of each job count on `fs`, and how it was set up."""
    with walk_bench.place(fs, None) as (workdir, reached, described):
        tools_dir = os.path.join(workdir, "tools")
        os.mkdir(tools_dir)
        base_name = "ref_walk_fallback" if reached != workdir else "ref_walk"
        baseline = walk_bench.build_ref_walk(a.shared, tools_dir, base_name + ".c")
        tools = {base_name: lambda tree: [baseline, tree]}
        for jobs in counts:
            tools[jobs] = lambda tree, jobs=jobs: [a.kalvix, "--jobs", str(jobs), "r", "o", tree]
        times = {name: [] for name in tools}
        for run in range(a.runs):
            for name, command in tools.items():
                tree = os.path.join(workdir, "tree")
                walk_bench.make_tree(a.shared, tree, entries)
                elapsed, code = walk_bench.timed(command(os.path.join(reached, "tree")))
                # 3: complete, with names kept because their Latin name was taken.
                if name != base_name and code not in (0, 3):
                    sys.exit("speedup_picture: --jobs %s on %s exited with %d" % (name, fs, code))
                times[name].append(elapsed)
                shutil.rmtree(tree)
            print("%s, run %d: %s" % (fs, run + 1, "  ".join(
                "%s %.3f s" % (name, t[-1]) for name, t in times.items())), file=sys.stderr)
        medians = {name: statistics.median(t) for name, t in times.items()}
        return base_name, medians, described


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--kalvix", default=os.path.join(REPO, "build", "kalvix"))
    ap.add_argument("--shared", default=os.path.join(os.path.dirname(REPO), "shared"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--jobs", default="1,2,4,8,16,32")
    ap.add_argument("-n", "--entries", type=int, default=100000)
    ap.add_argument("--sshfs-entries", type=int, default=10000)
    ap.add_argument("--fs", default="tmpfs,ext4,sshfs")
    ap.add_argument("--out", default=os.path.join(REPO, "docs", "speedup.png"))
    a = ap.parse_args()
    a.kalvix = os.path.abspath(a.kalvix)
    counts = [int(n) for n in a.jobs.split(",")]
    cores = len(os.sched_getaffinity(0))

    figure, axes = plt.subplots(figsize=(7, 4.2), dpi=100)
    for fs in a.fs.split(","):
        entries = a.sshfs_entries if fs.startswith("sshfs") else a.entries
        base_name, medians, described = sweep(a, fs, entries, counts)
        ratios = [medians[jobs] / medians[base_name] for jobs in counts]
        print("%d entries on %s, %d runs each, %d cores: %s %.3f s; --jobs %s" % (
            entries, described, a.runs, cores, base_name, medians[base_name], "  ".join(
                "%d: %.2f" % (jobs, ratio) for jobs, ratio in zip(counts, ratios))))
        axes.plot(counts, ratios, marker="o",
                  label="%s, %s entries, against %s" % (fs, format(entries, ","), base_name))
    axes.axhline(1.0, color="grey", linestyle="--", linewidth=1)
    axes.set_xscale("log", base=2)
    axes.set_xticks(counts, [str(n) for n in counts])
    axes.set_ylim(bottom=0)
    axes.set_xlabel("--jobs")
    axes.set_ylabel("time as a ratio to the baseline (lower is faster)")
    axes.set_title("kalvix r o TREE against --jobs, %d cores, medians of %d runs" %
                   (cores, a.runs))
    axes.grid(True, alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(a.out)
    print("drawn: %s" % a.out)


if __name__ == "__main__":
    main()
