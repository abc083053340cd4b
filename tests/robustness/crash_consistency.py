#!/usr/bin/env python3
"""Kills `kalvix r o TREE` with SIGKILL at moments spread over its run on a tree of
50,000 entries with recorded contents. After every kill each original file exists
exactly once, under its old name or its new one, with its content unchanged; a run
after the kill is killed again or completes, and after completion nothing is lost,
doubled or changed and a Russian name is left only where its Latin name is taken.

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
KILLS_PER_ROUND = 3  # one on a fresh tree, then on restarts over the partly renamed one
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

    @staticmethod
    def same_entry(now: bytes, before: bytes) -> bool:
        a, b = now.split(b"/"), before.split(b"/")
        return len(a) == len(b) and all(x == y or x == latin_bytes(y) for x, y in zip(a, b))

    def verify(self, root, what: str):
        """Checks the tree; returns how many entries carry a new name, and the tree."""
        linked = []
        now = harness.snapshot(root, linked)
        check(not linked, "%s: %r has more than one name" % (what, linked[:3]))
        seen_files = set()
        seen_dirs = set()
        renamed = 0
        for path, value in now.items():
            if value is DIR:
                before = self.dirs.get(path.rsplit(b"/", 1)[-1])
                check(before is not None and self.same_entry(path, before),
                      "%s: unknown directory %r" % (what, path))
                check(before not in seen_dirs, "%s: directory %r twice" % (what, before))
                seen_dirs.add(before)
            else:
                check(isinstance(value, bytes) and value in self.by_content,
                      "%s: %r holds unknown content %r" % (what, path, value))
                before = self.by_content[value]
                check(value not in seen_files,
                      "%s: content of %r found twice (again at %r)" % (what, before, path))
                check(self.same_entry(path, before),
                      "%s: %r turned up as %r" % (what, before, path))
                seen_files.add(value)
            if path.rsplit(b"/", 1)[-1] != before.rsplit(b"/", 1)[-1]:
                renamed += 1
        lost = [p for c, p in self.by_content.items() if c not in seen_files]
        check(not lost, "%s: %d files lost, e.g. %r" % (what, len(lost), lost[:3]))
        check(len(seen_dirs) == self.dir_count,
              "%s: %d of %d directories" % (what, len(seen_dirs), self.dir_count))
        return renamed, now

    def verify_complete(self, root, what: str) -> int:
        renamed, now = self.verify(root, what)
        harness.check_nothing_left_to_rename(now, what)
        return renamed


def copy_tree(template: str, target: str) -> None:
    subprocess.run(["cp", "-a", template, target], check=True)


def kill_after(kalvix: str, tree: str, delay: float) -> bool:
    """Starts a run and sends SIGKILL after `delay` seconds; True when the kill is what
    ended it. Its lines go to a file, which never fills as a pipe would and holds the run."""
    with tempfile.TemporaryFile() as err:
        process = subprocess.Popen([kalvix, *harness.jobs_args(), "r", "o", tree],
                                   stdout=subprocess.DEVNULL,
                                   stderr=err)
        time.sleep(delay)
        alive = process.poll() is None
        if alive:
            process.send_signal(signal.SIGKILL)
        process.wait()
        # A run may still end on its own between the look and the signal.
        killed = alive and process.returncode == -signal.SIGKILL
        if not killed:
            err.seek(0)
            harness.check_complete_run(harness.Run(process.returncode, b"", err.read(), 0, 0),
                                       "a run")
    return killed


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
        copy_tree(template, reference)
        duration = complete(kalvix, reference, "reference run")
        to_rename = model.verify_complete(reference, "reference run")
        harness.remove_tree(reference)
        print("whole run: %.3f s, %d of %d entries renamed" % (duration, to_rename, ENTRIES))
        check(to_rename > ENTRIES // 2, "too few renames for the test to mean anything")

        kills = []  # fraction of the renames done at each kill that hit a run
        rounds = 0
        while len(kills) < wanted:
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
                if not kill_after(kalvix, tree, delay):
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
