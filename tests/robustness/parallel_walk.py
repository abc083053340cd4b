#!/usr/bin/env python3
"""Runs `kalvix --jobs 8 r o TREE` and `kalvix --jobs 1 r o TREE` as the user nobody over
two copies of one generated tree, with directories that cannot be entered (mode 000),
only entered (mode 100), or only read and not entered (modes 400 and 600: listing them
works, changing into them does not) at several points of the walk, and checks that both
runs leave the same tree, write the same lines and end with the same exit status.

usage: parallel_walk.py KALVIX"""

import os
import random
import shutil
import subprocess

import harness
from harness import DIR, check

SEEDS = 4
ENTRIES = 1500


def make_tree(rng: random.Random) -> dict:
    """Directories, files, links and dot names, with names that collide in Latin."""
    words = harness.WORDS + ["Mat", "Ь.d", ".Скрытая", "Ъ"]
    tree, dirs = {}, [b""]
    while len(tree) < ENTRIES:
        parent = rng.choice(dirs)
        name = (rng.choice(words) + rng.choice(["", str(rng.randrange(4))])).encode()
        path = parent + b"/" + name if parent else name
        if path in tree:
            continue
        kind = rng.random()
        if kind < 0.25:
            tree[path] = DIR
            dirs.append(path)
        elif kind < 0.30:
            tree[path] = ("link", "..")
        else:
            tree[path] = b"%d\n" % len(tree)
    return tree


def walked_dirs(root: str) -> list:
    """The directories below root that a run would enter, in the order the walk meets
    them: names that start with "." are never entered."""
    found = []

    def visit(path: bytes, relative: bytes) -> None:
        with os.scandir(path) as it:
            entries = list(it)
        for entry in entries:
            if entry.is_dir(follow_symlinks=False) and not entry.name.startswith(b"."):
                inner = relative + b"/" + entry.name if relative else entry.name
                found.append(inner)
                visit(entry.path, inner)

    visit(os.fsencode(root), b"")
    return found


def unlock(tree: bytes, relative: bytes) -> None:
    """Gives the locked directory its mode back, under whichever of its names and its
    parents' names the run left it."""
    path = tree
    for part in relative.split(b"/"):
        latin = os.path.join(path, harness.latin_bytes(part))
        path = os.path.join(path, part) if os.path.lexists(os.path.join(path, part)) else latin
    os.chmod(path, 0o755)


def run_as_nobody(kalvix: str, jobs: str, tree: str) -> harness.Run:
    return harness.run_kalvix("setpriv", ["--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                          kalvix, "--jobs", jobs, "r", "o", tree],
                              env=harness.headless_env())


def main() -> None:
    kalvix = harness.kalvix_path()
    check(shutil.which("setpriv") is not None, "setpriv is missing (util-linux)")
    check(os.geteuid() == 0, "the test drops privileges to nobody and must start as root")
    scratch = harness.scratch_dir("parallel")
    os.chmod(scratch, 0o755)
    try:
        # A program in a folder nobody may read: copied where nobody reaches it.
        program = os.path.join(scratch, "kalvix")
        shutil.copy(kalvix, program)
        os.chmod(program, 0o755)
        compared = 0
        for seed in range(1, SEEDS + 1):
            rng = random.Random(seed)
            original = make_tree(rng)
            template = os.path.join(scratch, "template")
            os.mkdir(template)
            harness.build(template, original)
            dirs = walked_dirs(template)
            check(len(dirs) > 20, "seed %d: too few directories" % seed)
            # First, early, in the middle, last in the walk; and none at all. The last is
            # one without subdirectories: only a walk that takes a directory it can read
            # for one it can enter gets as far as renaming in it.
            at = sorted({0, len(dirs) // 10, len(dirs) // 2, len(dirs) - 1})
            locks = [(None, None)] + [(i, 0o000) for i in at] + [(at[2], 0o100)]
            locks += [(at[-1], 0o400), (at[2], 0o600), (at[1], 0o400)]
            for point, mode in locks:
                trees = {}
                for jobs in ("1", "8"):
                    tree = os.path.join(scratch, "tree-" + jobs)
                    subprocess.run(["cp", "-a", template, tree], check=True)
                    subprocess.run(["chown", "-R", "nobody:nogroup", tree], check=True)
                    if point is not None:
                        os.chmod(os.path.join(os.fsencode(tree), dirs[point]), mode)
                    result = run_as_nobody(program, jobs, tree)
                    if point is not None:
                        unlock(os.fsencode(tree), dirs[point])
                    lines = sorted(result.stderr.replace(tree.encode(), b"TREE").splitlines())
                    trees[jobs] = (result.returncode, lines, harness.snapshot(tree))
                    harness.remove_tree(tree)
                what = "seed %d, %s" % (seed, "no locked directory" if point is None else
                                        "%r mode %o" % (harness.readable(dirs[point]), mode))
                (status1, lines1, after1), (status8, lines8, after8) = trees["1"], trees["8"]
                check(status8 == status1, "%s: exit %d with --jobs 8, %d with --jobs 1" %
                      (what, status8, status1))
                check(lines8 == lines1, "%s: lines differ:\n%r\n%r" %
                      (what, harness.readable(lines8)[:5], harness.readable(lines1)[:5]))
                check(after8 == after1, "%s: the trees differ" % what)
                check(after1 != original, "%s: nothing was renamed" % what)
                # Not searchable: the run ends there; else names are passed over, exit 3.
                expected = 1 if mode is not None and not mode & 0o100 else 3
                check(status1 == expected, "%s: exit %d, not %d: %r" %
                      (what, status1, expected, lines1[-3:]))
                compared += 1
            harness.remove_tree(template)
        print("%d pairs of runs compared" % compared)
    finally:
        harness.remove_tree(scratch)
    print("PASS")


if __name__ == "__main__":
    main()
