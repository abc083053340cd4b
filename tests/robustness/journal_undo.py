#!/usr/bin/env python3
"""A journaled run taken back by --undo, on real trees:

  roundtrip     seeded trees with taken names, links, hard links, dot names and names of
                any bytes, walked with --journal on 1 and on 8 threads, then --undo (after
                a --undo --dry-run that changes nothing): every entry at its old path, the
                same inode, the same content; a second --undo changes nothing;
  refusals      --journal over an existing file and with --dry-run are usage errors that
                rename nothing; an undo that meets an old name taken meanwhile does not
                replace it, names it and exits 3; a damaged journal, or one of another
                version, is refused before anything is renamed;
  kill-tmpfs    SIGKILL at random instants of journaled runs (1 and 8 threads) on tmpfs,
  kill-bindfs   and on bindfs, which refuses RENAME_NOREPLACE so that renames take two
                steps; --undo then restores exactly the tree before, nothing left over.
                A kill during an undo is mended by running it again.
  kill-between  on bindfs, SIGKILL (by the preloaded hook) just after the first step of a
                two-step rename, the link or the placeholder, of the run and of the undo:
                the entry is left under two names, or a placeholder is; --undo mends it.

usage: journal_undo.py KALVIX MODE [HOOK-LIBRARY]"""

import os
import random
import signal
import subprocess
import sys
import time

import harness
from harness import DIR, check, readable

KILLS = 24


def identities(root) -> dict:
    """Every entry below root: relative bytes path -> (inode, file type), links not followed."""
    result = {}
    root = os.fsencode(root)
    for directory, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(directory, name)
            st = os.lstat(path)
            result[os.path.relpath(path, root)] = (st.st_ino, st.st_mode >> 12)
    return result


def state(root):
    return harness.snapshot(root), identities(root)


def check_same(root, before, what: str) -> None:
    now = state(root)
    if now == before:
        return
    contents, inodes = now
    gone = sorted(set(before[0]) - set(contents))
    extra = sorted(set(contents) - set(before[0]))
    changed = sorted(p for p in inodes if p in before[1] and inodes[p] != before[1][p])
    harness.fail("%s: the tree differs from the one before: missing %r, left over %r, "
                 "other inode %r" % (what, readable(gone), readable(extra), readable(changed)))


# Entries of every kind the walk meets, at the top of each seeded tree.
FIXED = {
    "Мат".encode(): b"russian, Latin name taken", "Mat".encode(): b"latin",
    "Кот".encode(): b"first of two with one Latin name", "КОТ".encode(): b"second",
    "кОт".encode(): b"third",
    ".скрытый".encode(): b"dot name", "Ь.д".encode(): DIR, "Ь.д/ф".encode(): b"not entered",
    "Папка".encode(): DIR, "Папка/файл".encode(): b"in a renamed directory",
    "Папка/Вложенная".encode(): DIR, "Папка/Вложенная/лист".encode(): b"deeper",
    "ссылка".encode(): ("link", "Папка".encode()),
    "ярлык".encode(): ("link", "нет такого".encode()),
    "имя\nс переводом строки".encode(): b"newline",
    "таб\tимя".encode(): b"tab",
    "а -> б".encode(): b"arrow",
    "обратная\\черта\\t".encode(): b"backslash",
    b"\xff\xfe \xd0\xb0\xd0": b"not utf-8",
    "пусто".encode(): b"",
}


def seeded_tree(root, rng, directories: int, files: int) -> None:
    entries = dict(FIXED)
    parents = [b""]
    for i in range(directories):
        parent = rng.choice(parents)
        path = parent + ("%s%d" % (rng.choice(harness.WORDS), i)).encode()
        entries[path] = DIR
        parents.append(path + b"/")
    for i in range(files):
        parent = rng.choice(parents)
        word = rng.choice(harness.WORDS)
        entries[parent + ("%s%d.txt" % (word, i)).encode()] = b"file %d" % i
        if rng.random() < 0.1:  # its Latin name taken already
            entries[parent + ("%s%d.txt" % (harness.to_latin(word), i)).encode()] = b"latin %d" % i
    harness.build(root, entries)
    # Hard links: one file under two Russian names, and under a Russian and a Latin one.
    top = os.fsencode(root)
    os.link(os.path.join(top, "Папка/файл".encode()), os.path.join(top, "связь".encode()))
    os.link(os.path.join(top, "Mat".encode()), os.path.join(top, "Папка/Мат2".encode()))


def journaled(kalvix, journal, tree, jobs, *extra):
    return [kalvix, "--jobs", str(jobs), "--journal", journal, *extra, "r", "o", tree]


def undo(kalvix, journal, *extra) -> harness.Run:
    return harness.run_kalvix(kalvix, ["--undo", journal, *extra], env=harness.headless_env())


def roundtrip(kalvix: str, scratch: str) -> None:
    for jobs in (1, 8):
        for seed in range(3):
            what = "jobs %d, seed %d" % (jobs, seed)
            tree = os.path.join(scratch, "tree-%d-%d" % (jobs, seed))
            journal = os.path.join(scratch, "journal-%d-%d" % (jobs, seed))
            os.mkdir(tree)
            seeded_tree(tree, random.Random(seed), 40, 300)
            before = state(tree)
            run = harness.run_kalvix(kalvix, journaled(kalvix, journal, tree, jobs)[1:],
                                     env=harness.headless_env())
            harness.check_complete_run(run, what)
            renamed = state(tree)
            check(renamed != before, "%s: the run renamed nothing" % what)
            with open(journal, "rb") as f:
                text = f.read()
            check(text.startswith(b"kalvix-journal 1\n"), "%s: journal begins %r" % (what, text[:40]))
            lines = text.split(b"\n")
            check(lines[3] == b"top\t" + os.fsencode(tree), "%s: top line %r" % (what, lines[3]))

            dry = undo(kalvix, journal, "--dry-run")
            check(dry.returncode == 0 and not dry.stderr, "%s: undo --dry-run: %s" %
                  (what, dry.describe()))
            check(dry.stdout.count(b" -> ") >= len(lines) - 5,
                  "%s: undo --dry-run printed %d lines for %d records" %
                  (what, dry.stdout.count(b"\n"), len(lines) - 5))
            check(state(tree) == renamed, "%s: undo --dry-run changed the tree" % what)

            result = undo(kalvix, journal)
            check(result.returncode == 0 and not result.stderr and not result.stdout,
                  "%s: undo: %s" % (what, result.describe()))
            check_same(tree, before, what)
            again = undo(kalvix, journal, "--verbose")
            check(again.returncode == 0 and not again.stderr, "%s: second undo: %s" %
                  (what, again.describe()))
            check(b"under its old name already" in again.stdout, "%s: second undo said %r" %
                  (what, again.stdout[:200]))
            check_same(tree, before, what + ", second undo")
    print("ok   roundtrip: 6 seeded trees, 1 and 8 jobs, restored by path, inode and content")


def refusals(kalvix: str, scratch: str) -> None:
    env = harness.headless_env()
    tree = os.path.join(scratch, "tree")
    os.mkdir(tree)
    seeded_tree(tree, random.Random(7), 5, 20)
    before = state(tree)
    journal = os.path.join(scratch, "journal")
    with open(journal, "wb") as f:
        f.write(b"precious\n")
    for args, wanted in [
            (["--journal", journal, "r", "o", tree], b"exists"),
            (["--journal", os.path.join(scratch, "new"), "--dry-run", "r", "o", tree], b"--dry-run"),
            (["--undo", journal, "r", "o", tree], b""),
            (["--journal", os.path.join(scratch, "new"), "--undo", journal], b""),
    ]:
        run = harness.run_kalvix(kalvix, args, env=env)
        check(run.returncode == 2 and wanted in run.stderr and b"--help" in run.stderr,
              "%r: %s" % (args, run.describe()))
        check_same(tree, before, "%r" % args)
        check(not os.path.exists(os.path.join(scratch, "new")), "%r made a journal" % args)
    with open(journal, "rb") as f:
        check(f.read() == b"precious\n", "the existing file was written over")
    os.unlink(journal)
    print("ok   --journal over a file, with --dry-run or with --undo: usage errors, nothing done")

    run = harness.run_kalvix(kalvix, ["--journal", journal, "r", "o", tree], env=env)
    harness.check_complete_run(run, "journaled run")
    with open(journal, "rb") as f:
        text = f.read()
    lines = text.split(b"\n")
    renamed = state(tree)

    # Damaged or foreign journals: refused whole, nothing renamed.
    record = next(i for i, line in enumerate(lines) if line.startswith(b"rename\t"))
    for damage, wanted in [
            (lambda ls: [b"kalvix-journal 2"] + ls[1:], b"version 2"),
            (lambda ls: ls[:record] + [ls[record].replace(b"\t", b" ", 1)] + ls[record + 1:],
             b"line %d is damaged" % (record + 1)),
            (lambda ls: ls[:-2] + [ls[-2] + b"\\q"] + ls[-1:], b"line %d is damaged" % (len(lines) - 1)),
            (lambda ls: [b"hello"] + ls[1:], b"not a journal"),
    ]:
        bad = os.path.join(scratch, "bad")
        with open(bad, "wb") as f:
            f.write(b"\n".join(damage(lines)))
        run = undo(kalvix, bad)
        check(run.returncode == 1 and wanted in run.stderr and b"nothing restored" in run.stderr,
              "damaged journal: %s, wanted %r" % (run.describe(), wanted))
        check(state(tree) == renamed, "a damaged journal changed the tree")
    missing = undo(kalvix, os.path.join(scratch, "none"))
    check(missing.returncode == 1 and b"No such file" in missing.stderr, missing.describe())
    print("ok   a damaged journal, another version, not a journal, no file: refused, exit 1")

    # The old name taken meanwhile: kept, named, the rest restored.
    victim = next(p for p in before[0] if p.endswith(b".txt") and p.count(b"/") == 0 and
                  harness.has_cyrillic_bytes(p) and p not in renamed[0])
    with open(os.path.join(os.fsencode(tree), victim), "wb") as f:
        f.write(b"made since")
    run = undo(kalvix, journal)
    wanted = b"kalvix: %s/%s: not restored: File exists\n" % (
        os.fsencode(tree), harness.latin_bytes(victim))
    check(run.returncode == 3 and run.stderr == wanted,
          "undo over a taken name: %s, wanted %r" % (run.describe(), wanted))
    contents, inodes = state(tree)
    check(contents[victim] == b"made since", "the entry under the old name was replaced")
    check(contents[harness.latin_bytes(victim)] == before[0][victim], "the renamed entry moved")
    expected = {p: v for p, v in before[0].items() if p != victim}
    expected[victim] = b"made since"
    expected[harness.latin_bytes(victim)] = before[0][victim]
    check(contents == expected, "the rest was not restored: %r" %
          readable(sorted(set(contents) ^ set(expected))))
    print("ok   an undo never replaces: the taken name kept and named, exit 3, the rest restored")


def killed_runs(kalvix: str, tree: str, source: str, scratch: str, make, what: str) -> None:
    """Kills journaled runs over `tree` (whose entries are `source`'s) at random instants,
    undoes each, and checks the tree against the one before."""
    env = harness.headless_env()
    rng = random.Random(1)
    make(source)
    before = state(source)
    journal = os.path.join(scratch, "journal")
    start = time.monotonic()
    run = harness.run_kalvix(kalvix, journaled(kalvix, journal, tree, 1)[1:], env=env)
    duration = time.monotonic() - start
    harness.check_complete_run(run, what + ", whole run")
    check(undo(kalvix, journal).returncode == 0, what + ": undo of the whole run")
    check_same(source, before, what + ", whole run undone")
    os.unlink(journal)
    midway = 0
    for kill in range(KILLS):
        jobs = (1, 8)[kill % 2]
        process = subprocess.Popen(journaled(kalvix, journal, tree, jobs), env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.0, duration))
        process.send_signal(signal.SIGKILL)
        process.wait()
        label = "%s, kill %d (jobs %d)" % (what, kill, jobs)
        if not os.path.exists(journal):
            check_same(source, before, label + ", killed before the journal")
            continue
        killed = process.returncode == -signal.SIGKILL
        midway += killed and state(source) != before
        if kill % 4 == 3:
            # A kill during the undo too, then the undo again.
            process = subprocess.Popen([kalvix, "--undo", journal], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, duration / 2))
            process.send_signal(signal.SIGKILL)
            process.wait()
        result = undo(kalvix, journal)
        check(result.returncode == 0 and not result.stderr, "%s: undo: %s" %
              (label, result.describe()))
        check_same(source, before, label)
        os.unlink(journal)
    check(midway >= KILLS // 4, "%s: only %d of %d kills came in the middle of a run" %
          (what, midway, KILLS))
    print("ok   %s: %d kills (%d in the middle of renaming), each undone to the tree before, "
          "nothing left over" % (what, KILLS, midway))


def kill_tmpfs(kalvix: str, scratch: str) -> None:
    tree = os.path.join(scratch, "tree")
    os.mkdir(tree)
    killed_runs(kalvix, tree, tree, scratch,
                lambda root: seeded_tree(root, random.Random(3), 200, 4000), "tmpfs")


def kill_bindfs(kalvix: str, scratch: str) -> None:
    import refusing_filesystems
    with refusing_filesystems.bindfs(scratch) as (source, point):
        killed_runs(kalvix, point, source, scratch,
                    lambda root: seeded_tree(root, random.Random(4), 40, 400), "bindfs")


def kill_between(kalvix: str, scratch: str) -> None:
    import refusing_filesystems
    hook = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else ""
    check(os.path.isfile(hook), "kill-between needs the hook library: %r" % hook)
    journal = os.path.join(scratch, "journal")
    cases = 0
    with refusing_filesystems.bindfs(scratch) as (source, point):
        seeded_tree(source, random.Random(5), 10, 60)
        before = state(source)
        for function in ("linkat", "mkdirat"):
            for count in (1, 2, 7):
                for jobs in (1, 8):
                    label = "SIGKILL after %s #%d, jobs %d" % (function, count, jobs)
                    env = harness.preload_env(hook, KALVIX_HOOK_KILL_AFTER=function,
                                              KALVIX_HOOK_KILL_COUNT=str(count))
                    run = harness.run_kalvix(kalvix, journaled(kalvix, journal, point, jobs)[1:],
                                             env=env)
                    check(run.returncode == -signal.SIGKILL, "%s: %s" % (label, run.describe()))
                    # More than one with several threads, each cut short in its own rename.
                    check(len(state(source)[0]) > len(before[0]),
                          "%s: no second name or placeholder was left" % label)
                    # The undo killed at its own first such step, then run again.
                    env["KALVIX_HOOK_KILL_COUNT"] = "1"
                    killed = harness.run_kalvix(kalvix, ["--undo", journal], env=env)
                    if killed.returncode == -signal.SIGKILL:
                        cases += 1
                    else:
                        check(killed.returncode == 0, "%s: undo: %s" % (label, killed.describe()))
                    result = undo(kalvix, journal)
                    check(result.returncode == 0 and not result.stderr,
                          "%s: undo: %s" % (label, result.describe()))
                    check_same(source, before, label)
                    os.unlink(journal)
    check(cases >= 6, "only %d undos were killed between their steps" % cases)
    print("ok   bindfs: 12 runs killed between the two steps of a rename, %d undos too; each "
          "undone to the tree before, nothing left over" % cases)


def main() -> None:
    kalvix = harness.kalvix_path()
    modes = {"roundtrip": roundtrip, "refusals": refusals, "kill-tmpfs": kill_tmpfs,
             "kill-bindfs": kill_bindfs, "kill-between": kill_between}

    def prepare(mode: str) -> None:
        if mode in ("kill-bindfs", "kill-between"):
            import refusing_filesystems
            refusing_filesystems.enter_private_mount_namespace()

    harness.run_mode(kalvix, modes, prepare)


if __name__ == "__main__":
    main()
