#!/usr/bin/env python3
"""Trees far deeper than the system's path limit, and runs short of descriptors.

A chain of 5,000 directories Папка with a file Файл in the deepest is renamed whole,
silently, with exit 0: with the descriptor limit the test is given, and with only 64
descriptors. With 4 (0 to 2 are taken) the run can hold its top directory but has no
descriptor left to enter the subdirectory with: the run ends there with the input/output
error, "Too many open files", and never takes the shortage for an empty directory.

The same chain with a call stack of 256 KiB: a walk that takes a frame of it a level runs
out of it long before the deepest level.

usage: deep_trees.py KALVIX default|64|4|stack"""

import os
import re
import shutil
import sys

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


def main() -> None:
    kalvix = harness.kalvix_path()
    cases = {"default": (deep_chain, None), "64": (deep_chain, 64), "4": (too_few_to_enter, 4),
             "stack": (deep_chain_small_stack, None)}
    if len(sys.argv) < 3 or sys.argv[2] not in cases:
        harness.fail("usage: %s KALVIX %s" % (sys.argv[0], "|".join(cases)))
    test, descriptors = cases[sys.argv[2]]
    scratch = harness.scratch_dir("deep")
    try:
        test(kalvix, scratch, descriptors)
    finally:
        harness.remove_tree(scratch)
    print("PASS")


if __name__ == "__main__":
    main()
