#!/usr/bin/env python3
"""Trees far deeper than the system's path limit, and runs short of descriptors.

A chain of 5,000 directories Папка with a file Файл in the deepest is renamed whole,
silently, with exit 0: with the descriptor limit the test is given, and with only 64
descriptors. With 4 (0 to 2 are taken) the run can hold its top directory but has no
descriptor left to enter the subdirectory with: the run ends there with the input/output
error, "Too many open files", and never takes the shortage for an empty directory.

The same chain with a call stack of 256 KiB: a walk that takes a frame of it a level runs
out of it long before the deepest level.

With a library preloaded that counts the open descriptors after every call that makes
one (descriptor_watch.c):
- budget-one: under a limit that leaves the walk a budget of one descriptor, a chain 40
  levels deep is walked, on one thread and on eight, with no more descriptors open at
  once than a chain of 2; without the limit it holds one a level (the count sees them).
- jobs-64: a wide tree walked with --jobs 64 under low limits, one below what 64
  threads want at once and some above it, ends as the walk on one thread without a limit,
  on 64 threads, and no call is ever refused a descriptor: a walk past its budget that
  fell back to the sequential walk would leave the same tree.

usage: deep_trees.py KALVIX default|64|4|stack
       deep_trees.py KALVIX budget-one|jobs-64 DESCRIPTOR_WATCH"""

import os
import re
import shutil
import sys
import tempfile

import harness
from harness import DIR, check, readable

DEPTH = 5_000
RUSSIAN_DIR, LATIN_DIR = "Папка".encode(), b"Papka"
RUSSIAN_FILE, LATIN_FILE = "Файл".encode(), b"Faiyl"
CONTENT = b"the deepest file"

# UBSan checks a vptr it has not met before by writing the object's memory into a pipe.
# Once a run has used the descriptors it may have, that pipe cannot be made and UBSan
# reports a bad vptr that is not there. A sanitized build cannot keep to such a limit.
SANITIZED = os.environ.get("KALVIX_SANITIZED") == "1"


def skip_if_sanitizer_starved(result: harness.Run, what: str) -> None:
    if SANITIZED and b"invalid vptr" in result.stderr and \
            b"<memory cannot be printed>" in result.stderr:
        print("SKIP: %s: UBSan had no descriptor left for its vptr check" % what)
        sys.exit(harness.SKIP)


# One subdirectory, renamed before the run tries to enter it, and a file in it that a
# run which took the shortage for an empty directory would never reach.
SMALL_TREE = {
    RUSSIAN_DIR: DIR,
    RUSSIAN_DIR + b"/" + RUSSIAN_FILE: b"inside",
}
SMALL_TREE_AFTER = {
    LATIN_DIR: DIR,
    LATIN_DIR + b"/" + RUSSIAN_FILE: b"inside",
}


def prlimit() -> str:
    path = shutil.which("prlimit")
    check(path is not None, "prlimit (util-linux) is missing")
    return path


def limited(descriptors: int, command) -> list:
    return [prlimit(), "--nofile=%d:%d" % (descriptors, descriptors), *command]


SMALL_STACK = 256 * 1024


def run(command, what: str) -> harness.Run:
    result = harness.run_kalvix(command[0], command[1:], timeout=600,
                                env=harness.headless_env())
    check(not result.stdout, "%s: wrote %r on standard output" % (what, result.stdout[:200]))
    return result


def describe(result: harness.Run) -> str:
    """The run's outcome with each run of a repeated path component counted, not spelled."""
    repeated = b"((?:%s|%s)/)\\1+" % (re.escape(LATIN_DIR), re.escape(RUSSIAN_DIR))
    stderr = re.sub(repeated,
                    lambda m: m.group(1) + b"[x%d]" % (len(m.group(0)) // len(m.group(1))),
                    result.stderr)
    return "exit %s, stderr %r" % (result.returncode, readable(stderr[-2000:]))


def first_difference(got: list, wanted: list) -> str:
    for level, (g, w) in enumerate(zip(got, wanted)):
        if g != w:
            return "level %d holds %r, wanted %r" % (level, readable(g), readable(w))
    return "%d levels, wanted %d" % (len(got), len(wanted))


def deep_chain(kalvix: str, scratch: str, descriptors) -> None:
    what = "a chain of %d levels, %s" % (
        DEPTH, "%d descriptors" % descriptors if descriptors else "the default descriptors")
    root = os.path.join(scratch, "deep-%s" % (descriptors or "default"))
    walk_chain(root, what, limited(descriptors, [kalvix]) if descriptors else [kalvix],
               starved_check=bool(descriptors))


def deep_chain_small_stack(kalvix: str, scratch: str, _) -> None:
    what = "a chain of %d levels, a stack of %d KiB" % (DEPTH, SMALL_STACK // 1024)
    walk_chain(os.path.join(scratch, "deep-stack"), what,
               [prlimit(), "--stack=%d:%d" % (SMALL_STACK, SMALL_STACK), kalvix])


def walk_chain(root: str, what: str, program: list, starved_check: bool = False) -> None:
    os.mkdir(root)
    harness.build_chain(root, RUSSIAN_DIR, DEPTH, RUSSIAN_FILE, CONTENT)
    before = harness.snapshot_chain(root)
    check(before == [{RUSSIAN_DIR: DIR}] * DEPTH + [{RUSSIAN_FILE: CONTENT}],
          "the chain was not built")
    check(len(os.path.abspath(root)) + DEPTH * (len(RUSSIAN_DIR) + 1) > 10 * os.pathconf(
        "/", "PC_PATH_MAX"), "the chain does not pass the path limit far enough")

    result = run([*program, *harness.jobs_args(), "r", "o", root], what)
    if starved_check:
        skip_if_sanitizer_starved(result, what)
    check(result.returncode == 0 and not result.stderr, "%s: %s" % (what, describe(result)))
    got = harness.snapshot_chain(root)
    wanted = [{LATIN_DIR: DIR}] * DEPTH + [{LATIN_FILE: CONTENT}]
    check(got == wanted, "%s: %s" % (what, first_difference(got, wanted)))
    harness.remove_tree(root)
    print("ok   %s: every level renamed, exit 0, silent" % what)


def too_few_to_enter(kalvix: str, scratch: str, _) -> None:
    if SANITIZED:
        # With 4, not even the program's first object passes UBSan's vptr check.
        print("SKIP: a sanitized build cannot run on 4 descriptors")
        sys.exit(harness.SKIP)
    root = os.path.join(scratch, "four")
    os.mkdir(root)
    harness.build(root, SMALL_TREE)
    result = run(limited(4, [kalvix, "r", "o", root]), "4 descriptors")
    wanted = b"kalvix: %s/%s: Too many open files.\n" % (os.path.realpath(root).encode(),
                                                         LATIN_DIR)
    check(result.returncode == 1 and result.stderr == wanted,
          "4 descriptors: %s, wanted exit 1, stderr %r" % (describe(result), wanted))
    check(harness.snapshot(root) == SMALL_TREE_AFTER,
          "4 descriptors: the tree is %r" % readable(harness.snapshot(root)))
    print("ok   4 descriptors: the subdirectory cannot be entered, exit 1, nothing below it"
          " renamed")


def watched(watch: str, descriptors: int, kalvix: str, args: list, what: str) -> tuple:
    """Runs kalvix under a limit of `descriptors` with the watch preloaded; the run and
    what the watch counted (most, refused, calls, threads)."""
    with tempfile.TemporaryDirectory() as folder:
        counts = os.path.join(folder, "counts")
        result = harness.run_kalvix(prlimit(), ["--nofile=%d:%d" % (descriptors, descriptors),
                                                kalvix, *args], timeout=600,
                                    env=harness.preload_env(watch,
                                                            KALVIX_WATCH_DESCRIPTORS=counts))
        skip_if_sanitizer_starved(result, what)
        check(os.path.exists(counts), "%s: the watch wrote nothing: %s" % (what, describe(result)))
        with open(counts) as f:
            counted = dict(line.split() for line in f)
    counted = {key: int(value) for key, value in counted.items()}
    check(counted["calls"] > 0, "%s: the watch saw no call" % what)
    return result, counted


CHAIN_LEVELS = 40
SHORT_CHAIN = 2
# 0 to 2, and what the program opens before its walk, leave it a budget of one below 19.
BUDGET_OF_ONE = 16


def budget_of_one(kalvix: str, scratch: str, watch: str) -> None:
    most = {}
    for limit in (BUDGET_OF_ONE, 1024):
        for jobs in ("1", "8"):
            for depth in (SHORT_CHAIN, CHAIN_LEVELS):
                root = os.path.join(scratch, "chain")
                os.mkdir(root)
                harness.build_chain(root, RUSSIAN_DIR, depth, RUSSIAN_FILE, CONTENT)
                what = "a chain of %d, --jobs %s, %d descriptors" % (depth, jobs, limit)
                result, counted = watched(watch, limit, kalvix, ["--jobs", jobs, "r", "o", root],
                                          what)
                check(result.returncode == 0 and not result.stderr,
                      "%s: %s" % (what, describe(result)))
                check(harness.snapshot_chain(root) ==
                      [{LATIN_DIR: DIR}] * depth + [{LATIN_FILE: CONTENT}],
                      "%s: not every level renamed" % what)
                check(counted["refused"] == 0, "%s: %d calls refused a descriptor" %
                      (what, counted["refused"]))
                most[limit, jobs, depth] = counted["most"]
                harness.remove_tree(root)
        for jobs in ("1", "8"):
            short, deep = most[limit, jobs, SHORT_CHAIN], most[limit, jobs, CHAIN_LEVELS]
            if limit == BUDGET_OF_ONE:
                check(deep == short, "--jobs %s, a budget of one: %d descriptors open at once "
                      "in a chain of %d, %d in a chain of %d" %
                      (jobs, deep, CHAIN_LEVELS, short, SHORT_CHAIN))
    # The count itself: the walk on one thread keeps a level's descriptor while it may.
    short, deep = most[1024, "1", SHORT_CHAIN], most[1024, "1", CHAIN_LEVELS]
    check(deep >= short + (CHAIN_LEVELS - SHORT_CHAIN) // 2,
          "the watch counted %d descriptors at once in a chain of %d with a budget of plenty, "
          "%d in a chain of %d: it does not see them" % (deep, CHAIN_LEVELS, short, SHORT_CHAIN))
    print("ok   a budget of one: %d descriptors open at most at every depth (%s); %d in a chain"
          " of %d without the limit" % (most[BUDGET_OF_ONE, "1", CHAIN_LEVELS], ", ".join(
              "--jobs %s %d" % (jobs, most[BUDGET_OF_ONE, jobs, CHAIN_LEVELS])
              for jobs in ("1", "8")), deep, CHAIN_LEVELS))


WIDE_JOBS = 64
# One thread's descriptors at a time, fewer than the threads want at once, and some more.
WIDE_LIMITS = (BUDGET_OF_ONE, 48, 100, 160)


def wide_tree() -> dict:
    """Four levels of six directories each, a Russian name and a file in each."""
    tree, level = {}, [b""]
    for _ in range(4):
        below = []
        for parent in level:
            for n in range(6):
                path = (parent + b"/" if parent else b"") + RUSSIAN_DIR + b"%d" % n
                tree[path] = DIR
                tree[path + b"/" + RUSSIAN_FILE] = path
                below.append(path)
        level = below
    return tree


def jobs_64(kalvix: str, scratch: str, watch: str) -> None:
    tree = wide_tree()
    root = os.path.join(scratch, "wide")
    os.mkdir(root)
    harness.build(root, tree)
    result = run([kalvix, "--jobs", "1", "r", "o", root], "--jobs 1")
    check(result.returncode == 0 and not result.stderr, "--jobs 1: %s" % describe(result))
    wanted = harness.snapshot(root)
    check(wanted != tree, "--jobs 1 renamed nothing")
    harness.remove_tree(root)
    for limit in WIDE_LIMITS:
        what = "--jobs %d, %d descriptors" % (WIDE_JOBS, limit)
        os.mkdir(root)
        harness.build(root, tree)
        result, counted = watched(watch, limit, kalvix,
                                  ["--jobs", str(WIDE_JOBS), "r", "o", root], what)
        check(result.returncode == 0 and not result.stderr, "%s: %s" % (what, describe(result)))
        check(harness.snapshot(root) == wanted, "%s: the tree differs from --jobs 1's" % what)
        check(counted["refused"] == 0, "%s: %d calls refused a descriptor (%d open at most)" %
              (what, counted["refused"], counted["most"]))
        check(counted["threads"] >= WIDE_JOBS, "%s: %d threads started" %
              (what, counted["threads"]))
        check(counted["most"] <= limit, "%s: %d open at once" % (what, counted["most"]))
        harness.remove_tree(root)
        print("ok   %s: as --jobs 1, %d threads, %d descriptors open at most, none refused" %
              (what, counted["threads"], counted["most"]))


def main() -> None:
    kalvix = harness.kalvix_path()
    cases = {"default": (deep_chain, None), "64": (deep_chain, 64), "4": (too_few_to_enter, 4),
             "stack": (deep_chain_small_stack, None), "budget-one": (budget_of_one, "watch"),
             "jobs-64": (jobs_64, "watch")}
    if len(sys.argv) < 3 or sys.argv[2] not in cases:
        harness.fail("usage: %s KALVIX %s" % (sys.argv[0], "|".join(cases)))
    test, descriptors = cases[sys.argv[2]]
    if descriptors == "watch":
        check(len(sys.argv) > 3 and os.path.exists(sys.argv[3]),
              "usage: %s KALVIX %s DESCRIPTOR_WATCH" % (sys.argv[0], sys.argv[2]))
        descriptors = os.path.abspath(sys.argv[3])
    scratch = harness.scratch_dir("deep")
    try:
        test(kalvix, scratch, descriptors)
    finally:
        harness.remove_tree(scratch)
    print("PASS")


if __name__ == "__main__":
    main()
