#!/usr/bin/env python3
"""Kills `kalvix r o TREE` with SIGKILL at moments spread over its run on a tree of
50,000 entries. After every kill each original file (told by
its inode) exists exactly once, under its old name or its new one, and nothing else is
there; a run after the kill is killed again or completes, and after completion nothing
is lost or doubled and a Russian name is left only where its Latin name is
taken.

usage: crash_consistency.py KALVIX [KILLS]; KALVIX_JOBS=N runs it with --jobs N"""

import os
import random
import signal
import subprocess
import sys
import tempfile
import time

import harness
from harness import DIR, check, latin_bytes

ENTRIES = 50_000
TOP_DIRS = 40
SUB_DIRS = 24  # in each top directory
KILLS_PER_ROUND = 4  # one on a fresh tree, then on restarts over the partly renamed one
STRETCHES = 8  # the run is cut into this many stretches; each round kills in the next


def make_tree(rng: random.Random) -> dict:
    """The tree as a snapshot: 1,000 directories, 49,000 files with distinct contents.
    Directory names are unique throughout the tree (in both forms); file names repeat
    from one directory to the next, and some take the Latin name of a sibling."""
    tree = {}
    dirs = []
    serial = 0

    def dir_name(i: int) -> bytes:
        word = rng.choice(harness.WORDS)
        return ("%s-%d" % (word, i) if rng.random() < 0.85 else "dir-%d" % i).encode()

    for i in range(TOP_DIRS):
        top = dir_name(serial)
        serial += 1
        tree[top] = DIR
        dirs.append(top)
        for _ in range(SUB_DIRS):
            sub = top + b"/" + dir_name(serial)
            serial += 1
            tree[sub] = DIR
            dirs.append(sub)
    files = ENTRIES - len(tree)
    names_in = {d: set() for d in [b""] + dirs}
    content = 0
    # Every directory gets files; the top of the tree a few as well.
    places = [b""] + dirs
    while content < files:
        parent = places[content % len(places)]
        taken = names_in[parent]
        kind = rng.random()
        word = rng.choice(harness.WORDS)
        if kind < 0.70:
            names = ["%s%d%s" % (word, content, rng.choice([".txt", ".тхт", "", ".doc"]))]
        elif kind < 0.80:
            names = ["latin%d.dat" % content]
        elif kind < 0.90:
            # A Russian name whose Latin name is already there.
            name = "%s%d" % (word, content)
            names = [name, harness.to_latin(name)]
        else:
            # Two Russian names with one Latin name: only one of them can have it.
            names = ["мать%d" % content, "мат%d" % content]
        for name in names:
            if content >= files:
                break
            encoded = name.encode()
            if encoded in taken:
                continue
            taken.add(encoded)
            path = parent + b"/" + encoded if parent else encoded
            tree[path] = b"%d\n" % content
            content += 1
    assert len(tree) == ENTRIES, len(tree)
    return tree


def scan(root) -> list:
    """Every entry below root as (relative bytes path, is a directory, inode, links),
    from the listings and one lstat per file: much cheaper than reading every file."""
    entries = []
    pending = [b""]
    top = os.fsencode(root)
    while pending:
        prefix = pending.pop()
        with os.scandir(top + b"/" + prefix if prefix else top) as it:
            for entry in it:
                path = prefix + entry.name
                if entry.is_dir(follow_symlinks=False):
                    entries.append((path, True, entry.inode(), 1))
                    pending.append(path + b"/")
                else:
                    entries.append((path, False, entry.inode(),
                                    entry.stat(follow_symlinks=False).st_nlink))
    return entries


class Model:
    """What a tree may look like after any prefix of a run over `original`."""

    def __init__(self, original: dict):
        self.original = original
        self.by_content = {}
        self.dirs = {}
        for path, value in original.items():
            if value is DIR:
                name = path.rsplit(b"/", 1)[-1]
                self.dirs[name] = path
                self.dirs[latin_bytes(name)] = path
            else:
                self.by_content[value] = path
        self.dir_count = len(original) - len(self.by_content)
        self.by_inode = {}

    def learn_inodes(self, template) -> None:
        """Learns which inode holds which original file. Each round's tree is made of hard
        links to the template's files, so the checks after a kill tell files apart by
        inode without reading them, and every file there has exactly two names."""
        self.by_inode = {inode: path for path, is_dir, inode, _ in scan(template)
                         if not is_dir}
        check(len(self.by_inode) == len(self.by_content), "the template is not the tree")

    @staticmethod
    def same_entry(now: bytes, before: bytes) -> bool:
        if now == before:
            return True
        a, b = now.split(b"/"), before.split(b"/")
        return len(a) == len(b) and all(x == y or x == latin_bytes(y) for x, y in zip(a, b))

    def verify(self, root, what: str):
        """Checks the tree after a kill: every original file exactly once, under its old
        name or its new one in each part of its path, and nothing else; returns how many
        entries carry a new name and the paths found."""
        entries = scan(root)
        seen_files = set()
        seen_dirs = set()
        renamed = 0
        for path, is_dir, inode, links in entries:
            if is_dir:
                before = self.dirs.get(path.rsplit(b"/", 1)[-1])
                check(before is not None and self.same_entry(path, before),
                      "%s: unknown directory %r" % (what, path))
                check(before not in seen_dirs, "%s: directory %r twice" % (what, before))
                seen_dirs.add(before)
            else:
                before = self.by_inode.get(inode)
                check(before is not None, "%s: %r is no file of the tree" % (what, path))
                check(links == 2, "%s: %r has more than one name in the tree" % (what, path))
                check(inode not in seen_files,
                      "%s: %r found twice (again at %r)" % (what, before, path))
                check(self.same_entry(path, before),
                      "%s: %r turned up as %r" % (what, before, path))
                seen_files.add(inode)
            if path.rsplit(b"/", 1)[-1] != before.rsplit(b"/", 1)[-1]:
                renamed += 1
        lost = [p for i, p in self.by_inode.items() if i not in seen_files]
        check(not lost, "%s: %d files lost, e.g. %r" % (what, len(lost), lost[:3]))
        check(len(seen_dirs) == self.dir_count,
              "%s: %d of %d directories" % (what, len(seen_dirs), self.dir_count))
        return renamed, [path for path, *_ in entries]

    def verify_complete(self, root, what: str) -> int:
        """After a run that completed: the checks above, and no Russian name left whose
        Latin name is free."""
        renamed, paths = self.verify(root, what)
        harness.check_nothing_left_to_rename(paths, what)
        return renamed


def copy_tree(template: str, target: str) -> None:
    """The template's directories made anew, its files linked: a rename in the copy
    changes no name in the template."""
    subprocess.run(["cp", "-al", template, target], check=True)


def kill_after(kalvix: str, tree: str, delay: float):
    """Starts a run and sends SIGKILL after `delay` seconds. Returns whether the kill is
    what ended it and, when the run ended on its own, how long it took. Its lines go to a
    file, which never fills as a pipe would and holds the run."""
    with tempfile.TemporaryFile() as err:
        start = time.monotonic()
        process = subprocess.Popen([kalvix, *harness.jobs_args(), "r", "o", tree],
                                   stdout=subprocess.DEVNULL,
                                   stderr=err)
        try:
            process.wait(delay)
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
        process.wait()
        took = time.monotonic() - start
        # A run may still end on its own between the timeout and the signal.
        killed = process.returncode == -signal.SIGKILL
        if not killed:
            err.seek(0)
            harness.check_complete_run(harness.Run(process.returncode, b"", err.read(), 0, 0),
                                       "a run")
    return killed, took


def complete(kalvix: str, tree: str, what: str) -> float:
    result = harness.run_kalvix(kalvix, [*harness.jobs_args(), "r", "o", tree])
    # The tree holds Russian names whose Latin names are taken: those are named, exit 3.
    harness.check_complete_run(result, what)
    check(result.returncode == 3, "%s: the names kept were not named" % what)
    return result.seconds


def main() -> None:
    kalvix = harness.kalvix_path()
    wanted = int(sys.argv[2]) if len(sys.argv) > 2 else 24
    rng = random.Random(int(os.environ.get("KALVIX_SEED", "20261218")))
    scratch = harness.scratch_dir("crash")
    try:
        template = os.path.join(scratch, "template")
        os.mkdir(template)
        original = make_tree(rng)
        harness.build(template, original)
        model = Model(original)

        # How long a whole run takes here, and how many names it changes.
        reference = os.path.join(scratch, "reference")
        model.learn_inodes(template)
        copy_tree(template, reference)
        duration = complete(kalvix, reference, "reference run")
        to_rename = model.verify_complete(reference, "reference run")
        harness.remove_tree(reference)
        print("whole run: %.3f s, %d of %d entries renamed" % (duration, to_rename, ENTRIES))
        check(to_rename > ENTRIES // 2, "too few renames for the test to mean anything")

        kills = []  # fraction of the renames done at each kill that hit a run
        rounds = 0
        # On a loaded machine the rounds are slow: past this many seconds half the kills
        # wanted are enough, so that the test ends on its own with its verdict.
        deadline = time.monotonic() + float(os.environ.get("KALVIX_CRASH_BUDGET", "480"))
        while len(kills) < wanted and not (time.monotonic() > deadline and
                                           len(kills) >= wanted // 2):
            rounds += 1
            # A restart may finish before its kill, more often on a fast machine, and a kill
            # during the read-only scan of a parallel run renames nothing, so it counts
            # for no point of the run.
            check(rounds <= 4 * wanted, "only %d kills hit a running run in %d rounds" %
                  (len(kills), rounds))
            tree = os.path.join(scratch, "tree%d" % rounds)
            copy_tree(template, tree)
            # The first kill of a round comes at a moment spread evenly over the run;
            # each restart on the partly renamed tree is killed within what remains.
            done = 0
            for restart in range(KILLS_PER_ROUND):
                if restart == 0:
                    stretch = (rounds - 1) % STRETCHES
                    delay = duration * (stretch + rng.random()) / STRETCHES
                else:
                    delay = duration * (1 - done / to_rename) * rng.random()
                killed, took = kill_after(kalvix, tree, delay)
                if not killed:
                    if restart == 0:
                        # A whole run, timed again: the first timing may have been taken
                        # under a passing load, which would put every kill after the end.
                        duration = took
                    break
                now, _ = model.verify(tree, "round %d, kill %d at %.3f s" %
                                      (rounds, restart + 1, delay))
                if done < now < to_rename:
                    kills.append(now / to_rename)
                done = max(done, now)
            complete(kalvix, tree, "run after kills")
            renamed = model.verify_complete(tree, "round %d completed after kills" % rounds)
            check(renamed == to_rename, "round %d renamed %d entries, the whole run %d" %
                  (rounds, renamed, to_rename))
            harness.remove_tree(tree)
        kills.sort()
        print("kills survived: %d in %d rounds; renames done at the kills: %s" %
              (len(kills), rounds, " ".join("%.0f%%" % (100 * k) for k in kills)))
        check(kills[0] < 0.5 < kills[-1], "kills are not spread over the run")
    finally:
        harness.remove_tree(scratch)
    print("PASS")


if __name__ == "__main__":
    main()
