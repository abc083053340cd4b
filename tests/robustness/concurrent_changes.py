#!/usr/bin/env python3
"""While `kalvix r o TREE` runs again and again over a large tree, another process
creates, removes and renames files and directories in it, for a bounded number of
operations and time. Every run ends in time: with exit 0 and no output, with exit 3
and a line for each name it had to pass over (one that went meanwhile), or with exit 1
and one input/output error line; afterwards a last run completes, and every file
that the other process did not remove is there exactly once, its content unchanged.

usage: concurrent_changes.py KALVIX [SECONDS [OPERATIONS]]; KALVIX_JOBS=N runs it with
--jobs N"""

import ctypes
import json
import os
import random
import subprocess
import sys
import time

import harness
from harness import DIR, check

TOP_DIRS = 20
SUB_DIRS = 10
FILES = 20_000
RUN_TIMEOUT = 120


def make_tree(rng: random.Random) -> dict:
    tree = {}
    dirs = []
    for i in range(TOP_DIRS):
        top = ("%s-%d" % (rng.choice(harness.WORDS), i)).encode()
        tree[top] = DIR
        dirs.append(top)
        for j in range(SUB_DIRS):
            sub = top + ("/%s-%d" % (rng.choice(harness.WORDS), j)).encode()
            tree[sub] = DIR
            dirs.append(sub)
    for n in range(FILES):
        parent = dirs[n % len(dirs)]
        tree[parent + ("/%s%d.txt" % (rng.choice(harness.WORDS), n)).encode()] = b"old-%d" % n
    return tree


class Mutator:
    """The other process: changes the tree as fast as it can. Every rename it makes
    refuses to replace, so that the only files that go are the ones it removes."""

    def __init__(self, root: bytes, rng: random.Random):
        self.root = root
        self.rng = rng
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.created, self.removed = [], []
        self.done = {}
        self.failed = 0
        self.serial = 0
        self.refresh()

    def refresh(self) -> None:
        self.dirs, self.files = [self.root], []
        for parent, dirnames, filenames in os.walk(self.root):
            self.dirs += [os.path.join(parent, d) for d in dirnames]
            self.files += [os.path.join(parent, f) for f in filenames]

    def new_name(self, suffix: str = "") -> bytes:
        self.serial += 1
        return ("%s-n%d%s" % (self.rng.choice(harness.WORDS), self.serial, suffix)).encode()

    def rename(self, source: bytes, target: bytes) -> None:
        rename_noreplace, at_fdcwd = 1, -100
        if self.libc.renameat2(at_fdcwd, source, at_fdcwd, target, rename_noreplace) != 0:
            raise OSError(ctypes.get_errno(), "renameat2")

    def create_file(self) -> None:
        content = b"new-%d" % self.serial
        path = os.path.join(self.rng.choice(self.dirs), self.new_name(".txt"))
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
        with os.fdopen(fd, "wb") as f:
            f.write(content)
        self.created.append(content.decode())
        self.files.append(path)

    def remove_file(self) -> None:
        path = self.rng.choice(self.files)
        with open(path, "rb") as f:
            content = f.read()
            os.unlink(path)
            # The name may have gone to another file meanwhile: only the one read counts.
            check(os.fstat(f.fileno()).st_nlink == 0, "removed %r, not the file read" % path)
        self.removed.append(content.decode())

    def rename_file(self) -> None:
        path = self.rng.choice(self.files)
        self.rename(path, os.path.join(os.path.dirname(path), self.new_name(".txt")))

    def move_file(self) -> None:
        path = self.rng.choice(self.files)
        self.rename(path, os.path.join(self.rng.choice(self.dirs), os.path.basename(path)))

    def create_dir(self) -> None:
        path = os.path.join(self.rng.choice(self.dirs), self.new_name())
        os.mkdir(path)
        self.dirs.append(path)

    def remove_dir(self) -> None:
        path = self.rng.choice(self.dirs[1:])
        os.rmdir(path)  # only an empty one goes

    def rename_dir(self) -> None:
        path = self.rng.choice(self.dirs[1:])
        self.rename(path, os.path.join(os.path.dirname(path), self.new_name()))

    def run(self, seconds: float, operations: int) -> None:
        kinds = [(self.create_file, 25), (self.remove_file, 15), (self.rename_file, 20),
                 (self.move_file, 10), (self.create_dir, 10), (self.remove_dir, 8),
                 (self.rename_dir, 12)]
        functions, weights = zip(*kinds)
        deadline = time.monotonic() + seconds
        attempts = 0
        while attempts < operations and time.monotonic() < deadline:
            attempts += 1
            if attempts % 500 == 0:
                self.refresh()
            operation = self.rng.choices(functions, weights)[0]
            try:
                operation()
                self.done[operation.__name__] = self.done.get(operation.__name__, 0) + 1
            except OSError:
                self.failed += 1  # the entry moved or went; try another


def mutate(root: str, seed: int, seconds: float, operations: int, log: str) -> None:
    mutator = Mutator(os.fsencode(root), random.Random(seed))
    mutator.run(seconds, operations)
    with open(log, "w") as f:
        json.dump({"created": mutator.created, "removed": mutator.removed,
                   "done": mutator.done, "failed": mutator.failed}, f)


def main() -> None:
    if len(sys.argv) > 1 and sys.argv[1] == "--mutate":
        root, seed, seconds, operations, log = sys.argv[2:7]
        mutate(root, int(seed), float(seconds), int(operations), log)
        return
    kalvix = harness.kalvix_path()
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    operations = int(sys.argv[3]) if len(sys.argv) > 3 else 30_000
    seed = int(os.environ.get("KALVIX_SEED", "20261218"))
    scratch = harness.scratch_dir("concurrent")
    try:
        root = os.path.join(scratch, "tree")
        os.mkdir(root)
        original = make_tree(random.Random(seed))
        harness.build(root, original)
        log = os.path.join(scratch, "log.json")
        other = subprocess.Popen([sys.executable, __file__, "--mutate", root, str(seed),
                                  str(seconds), str(operations), log])
        runs = {0: 0, 1: 0, 3: 0}
        while other.poll() is None:
            result = harness.run_kalvix(kalvix, [*harness.jobs_args(), "r", "o", root],
                                        timeout=RUN_TIMEOUT)
            what = "run %d" % (sum(runs.values()) + 1)
            if result.returncode == 1:
                # The names passed over before the error may be named first.
                *passed, last = result.stderr.splitlines(keepends=True) or [b""]
                check(all(harness.PASSED_OVER_LINE.match(line.rstrip(b"\n")) for line in passed)
                      and harness.ERROR_LINE.match(last) is not None,
                      "%s: a failed run wrote %r" % (what, result.stderr[-300:]))
            else:
                harness.check_complete_run(result, what)
            runs[result.returncode] += 1
        check(other.returncode == 0, "the other process failed")
        with open(log) as f:
            changes = json.load(f)
        check(sum(runs.values()) >= 3, "only %d runs overlapped the changes" % sum(runs.values()))

        last = harness.run_kalvix(kalvix, [*harness.jobs_args(), "r", "o", root],
                                  timeout=RUN_TIMEOUT)
        check(last.returncode == 0 and not last.stderr, "last run: " + last.describe())

        wanted = {v for v in original.values() if v is not DIR}
        wanted |= {c.encode() for c in changes["created"]}
        wanted -= {c.encode() for c in changes["removed"]}
        linked = []
        now = harness.snapshot(root, linked)
        check(not linked, "files with two names: %r" % linked[:3])
        found = [v for v in now.values() if v is not DIR]
        check(len(found) == len(set(found)), "a file is there twice")
        missing = wanted - set(found)
        check(not missing, "%d files lost, e.g. %r" % (len(missing), sorted(missing)[:5]))
        check(set(found) == wanted, "unknown files: %r" % sorted(set(found) - wanted)[:5])
        harness.check_nothing_left_to_rename(now, "after the last run")
        done = changes["done"]
        print("concurrent operations: %d done (%s), %d refused as their entry had moved" %
              (sum(done.values()), ", ".join("%s %d" % kv for kv in sorted(done.items())),
               changes["failed"]))
        print("runs meanwhile: %d complete, %d complete with names passed over, %d ended by an"
              " input/output error; files at the end %d" % (runs[0], runs[3], runs[1], len(found)))
    finally:
        harness.remove_tree(scratch)
    print("PASS")


if __name__ == "__main__":
    main()
