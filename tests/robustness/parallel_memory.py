#!/usr/bin/env python3
"""Runs `kalvix --jobs 8 r o TREE` and `kalvix --jobs 1 r o TREE` over two copies of one
tree of 200,000 entries with long names, more than the parallel walk keeps listed between
its scan and its renames (all its listings held at once would cost six times the one-job
run's memory), and checks that both runs leave the same tree, write the same lines, end
with the same exit status, and that the parallel run's peak memory is at most 4 times the
other's.

usage: parallel_memory.py KALVIX"""

import os
import random

import harness
from harness import check

FANOUT = 10  # subdirectories of each directory above the last level
LEVELS = 3
FILES = 180  # in each directory
BOUND = 4


def names(rng: random.Random, count: int) -> list:
    """Distinct names, most with Russian letters; some with a Latin twin that takes their
    Latin name, so that the run passes them over."""
    result, seen = [], set()
    while len(result) < count:
        word = "%s %s %s_%d" % (rng.choice(harness.WORDS), rng.choice(harness.WORDS),
                                rng.choice(harness.WORDS), rng.randrange(100000))
        if rng.random() < 0.02:
            word = harness.to_latin(word)
        if word in seen:
            continue
        seen.add(word)
        result.append(word)
        if rng.random() < 0.01 and harness.to_latin(word) not in seen:
            seen.add(harness.to_latin(word))
            result.append(harness.to_latin(word))
    return result


def plan(seed: int) -> list:
    """The tree as (directory's path relative to the top, its subdirectories, its files)."""
    rng = random.Random(seed)
    result, level = [], [""]
    for depth in range(LEVELS + 1):
        below = []
        for directory in level:
            subdirectories = names(rng, FANOUT) if depth < LEVELS else []
            result.append((directory, subdirectories, names(rng, FILES)))
            below += [os.path.join(directory, name) for name in subdirectories]
        level = below
    return result


def build(root: str, layout: list) -> int:
    entries = 0
    for directory, subdirectories, files in layout:
        here = os.path.join(root, directory)
        for name in subdirectories:
            os.mkdir(os.path.join(here, name))
        descriptor = os.open(here, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for name in files:
                os.close(os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644,
                                 dir_fd=descriptor))
        finally:
            os.close(descriptor)
        entries += len(subdirectories) + len(files)
    return entries


def main() -> None:
    kalvix = harness.kalvix_path()
    sanitized = os.environ.get("KALVIX_SANITIZED") == "1"
    scratch = harness.scratch_dir("memory")
    try:
        layout = plan(1)
        runs = {}
        for jobs in ("1", "8"):
            tree = os.path.join(scratch, "tree-" + jobs)
            os.mkdir(tree)
            entries = build(tree, layout)
            result = harness.run_kalvix(kalvix, ["--jobs", jobs, "r", "o", tree],
                                        env=harness.headless_env(), measure=True)
            harness.check_complete_run(result, "--jobs %s" % jobs)
            lines = sorted(result.stderr.replace(tree.encode(), b"TREE").splitlines())
            runs[jobs] = (result, lines, harness.snapshot(tree))
            harness.remove_tree(tree)
        check(entries >= 200000, "only %d entries" % entries)
        (one, lines1, after1), (eight, lines8, after8) = runs["1"], runs["8"]
        print("%d entries: peak memory %d KiB with --jobs 8, %d KiB with --jobs 1: %.2f times"
              % (entries, eight.maxrss_kib, one.maxrss_kib, eight.maxrss_kib / one.maxrss_kib))
        check(eight.returncode == one.returncode,
              "exit %d with --jobs 8, %d with --jobs 1" % (eight.returncode, one.returncode))
        check(lines8 == lines1, "lines differ:\n%r\n%r" %
              (harness.readable(lines8)[:5], harness.readable(lines1)[:5]))
        check(bool(lines1), "no name was passed over")
        check(after8 == after1, "the trees differ")
        harness.check_nothing_left_to_rename(after1, "--jobs 1")
        if not sanitized:
            check(eight.maxrss_kib <= BOUND * one.maxrss_kib,
                  "the parallel run's peak is above %d times the other's" % BOUND)
    finally:
        harness.remove_tree(scratch)
    print("PASS")


if __name__ == "__main__":
    main()
