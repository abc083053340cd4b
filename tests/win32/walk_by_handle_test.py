#!/usr/bin/env python3
"""The Windows build's walk by handle, under Wine in each locale: symbolic links (Linux
ones, which Wine shows as reparse points where they point at a directory) are renamed
themselves or keep their name and are reported, and never is their target moved, renamed
or entered; a tree far deeper than 260 characters is renamed to its end. Each run is
journaled, and --undo then gives every entry its old name again: the same paths, inodes,
contents and link targets as before the run.

Usage: walk_by_handle_test.py WINDOWS_KALVIX WINE_SESSION_STATE"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "robustness"))
from harness import check, fail, to_latin  # noqa: E402

LOCALES = ["ru_RU.UTF-8", "en_US.UTF-8"]
# The program's words for a name it kept, in the interface language each locale gives.
NOT_RENAMED = {"ru_RU.UTF-8": "не переименовано", "en_US.UTF-8": "not renamed"}
WINE_RUN = os.path.join(os.path.dirname(__file__), "wine_run.sh")


def windows_path(path: str) -> str:
    return "Z:" + path.replace("/", "\\")


def run(kalvix: str, state: str, locale: str, arguments: list) -> subprocess.CompletedProcess:
    env = dict(os.environ, LANG=locale, LC_ALL=locale)
    result = subprocess.run([WINE_RUN, state, kalvix] + arguments, env=env, capture_output=True,
                            timeout=300)
    # Wine's own notes (a volume it may not read) are no lines of the program's.
    lines = [line for line in result.stderr.decode(errors="replace").splitlines()
             if not line.startswith("wine: Read access denied")]
    return subprocess.CompletedProcess(result.args, result.returncode, result.stdout, lines)


def write(path: str, text: str) -> None:
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def read(path: str) -> str:
    with open(path, encoding="utf-8") as f:
        return f.read()


# Each link: its name in the tree, its target as written, what it points at relative to
# the work folder.
LINKS = [
    ("Наружу", "../outside/Внешняя", "outside/Внешняя"),          # a directory outside
    ("Файлссылка", "../outside/Внешний.txt", "outside/Внешний.txt"),  # a file outside
    ("Внутрь", "target-dir", "tree/target-dir"),                  # a directory inside
    ("Ссылка.txt", "target.txt", "tree/target.txt"),              # a file inside
]


def snapshot(top: str) -> dict:
    """Every entry below `top`, links not followed: its inode, and a file's content or a
    link's target."""
    entries = {}
    for directory, subdirectories, files in os.walk(top):
        for name in subdirectories + files:
            path = os.path.join(directory, name)
            if os.path.islink(path):
                held = "-> " + os.readlink(path)
            elif os.path.isfile(path):
                held = read(path)
            else:
                held = None
            entries[os.path.relpath(path, top)] = (os.lstat(path).st_ino, held)
    return entries


def journaled_run(kalvix: str, state: str, locale: str, work: str, tree: str):
    journal = os.path.join(work, "journal.txt")
    before = snapshot(work)
    result = run(kalvix, state, locale,
                 ["--journal", windows_path(journal), "r", "o", windows_path(tree)])
    return result, journal, before


def check_undo(kalvix: str, state: str, locale: str, work: str, journal: str, before: dict,
               what: str) -> None:
    undo = run(kalvix, state, locale, ["--undo", windows_path(journal)])
    check(undo.returncode == 0 and not undo.stderr,
          "%s: undo: exit %d, %r" % (what, undo.returncode, undo.stderr[-5:]))
    after = snapshot(work)
    del after["journal.txt"]
    check(after == before, "%s: the undo left the tree unlike before: %r" %
          (what, sorted(set(after.items()) ^ set(before.items()), key=str)[:6]))
    print("%s: undone, %d entries as before" % (what, len(before)))


def links_case(kalvix: str, state: str, locale: str, work: str) -> None:
    tree = os.path.join(work, "tree")
    outside = os.path.join(work, "outside")
    os.makedirs(os.path.join(outside, "Внешняя"))
    write(os.path.join(outside, "Внешняя", "Файл.txt"), "outside dir")
    write(os.path.join(outside, "Внешний.txt"), "outside file")
    os.makedirs(os.path.join(tree, "target-dir"))
    write(os.path.join(tree, "target-dir", "Файл.txt"), "inside dir")
    write(os.path.join(tree, "target.txt"), "inside file")
    write(os.path.join(tree, "Прочьти.txt"), "plain")
    for name, target, _ in LINKS:
        os.symlink(target, os.path.join(tree, name))
    before = {place: os.stat(os.path.join(work, place)).st_ino for _, _, place in LINKS}

    result, journal, tree_before = journaled_run(kalvix, state, locale, work, tree)
    what = "links, %s" % locale
    # Every target where it was, under its own name, with what it held: none was moved
    # by a rename of its link.
    for _, _, place in LINKS:
        path = os.path.join(work, place)
        check(os.path.exists(path) and os.stat(path).st_ino == before[place],
              "%s: %s was moved; the work folder holds %s" %
              (what, place, sorted(os.listdir(os.path.join(work, os.path.dirname(place))))))
    # No link was entered: what the outside directory holds keeps its Russian name, and
    # the inside one's was renamed once, by its own entry.
    check(os.path.exists(os.path.join(outside, "Внешняя", "Файл.txt")),
          "%s: the run entered the link to a directory outside" % what)
    check(read(os.path.join(tree, "target-dir", "Faiyl.txt")) == "inside dir",
          "%s: target-dir holds %s" % (what, os.listdir(os.path.join(tree, "target-dir"))))
    check(read(os.path.join(tree, "Prochti.txt")) == "plain", "%s: Прочьти.txt not renamed" % what)
    # Each link is a link to its target still: renamed itself, or under its own name and
    # reported, as a system that follows the link when told not to (Wine) leaves it.
    kept = []
    for name, target, _ in LINKS:
        old, new = os.path.join(tree, name), os.path.join(tree, to_latin(name))
        if os.path.islink(old):
            check(not os.path.lexists(new), "%s: both %s and its Latin name exist" % (what, name))
            check(os.readlink(old) == target, "%s: %s points elsewhere" % (what, name))
            kept.append(name)
        else:
            check(os.path.islink(new) and os.readlink(new) == target,
                  "%s: %s is neither there nor renamed as a link" % (what, name))
    expected_lines = ["kalvix: %s: %s: " % (windows_path(os.path.join(tree, name)),
                                            NOT_RENAMED[locale])
                      for name in kept]
    check(len(result.stderr) == len(kept) and
          all(any(line.startswith(prefix) for line in result.stderr) for prefix in expected_lines),
          "%s: standard error %r for the links kept %r" % (what, result.stderr, kept))
    check(result.returncode == (3 if kept else 0),
          "%s: exit %d with %d links kept" % (what, result.returncode, len(kept)))
    print("%s: every target in place, %d of %d links kept their names and were reported"
          % (what, len(kept), len(LINKS)))
    check_undo(kalvix, state, locale, work, journal, tree_before, what)


def deep_case(kalvix: str, state: str, locale: str, work: str) -> None:
    tree = os.path.join(work, "deep")
    levels = ["Папка-%02d" % i for i in range(60)]
    deepest = os.path.join(tree, *levels)
    os.makedirs(deepest)
    write(os.path.join(deepest, "Файл.txt"), "leaf")
    check(len(windows_path(os.path.join(deepest, "Файл.txt"))) > 500,
          "the deep tree is not deep enough")
    result, journal, tree_before = journaled_run(kalvix, state, locale, work, tree)
    what = "deep tree, %s" % locale
    check(result.returncode == 0 and not result.stderr,
          "%s: exit %d, %r" % (what, result.returncode, result.stderr[-5:]))
    renamed = os.path.join(tree, *[to_latin(level) for level in levels], "Faiyl.txt")
    check(os.path.isfile(renamed) and read(renamed) == "leaf",
          "%s: not renamed to its end: %s" % (what, sorted(os.listdir(tree))))
    print("%s: %d levels, %d characters, renamed to the end"
          % (what, len(levels), len(windows_path(renamed))))
    check_undo(kalvix, state, locale, work, journal, tree_before, what)


def main() -> None:
    if len(sys.argv) != 3:
        fail(__doc__)
    kalvix, state = sys.argv[1:]
    check(os.path.isfile(kalvix), "no executable at %s" % kalvix)
    for locale in LOCALES:
        for case in (links_case, deep_case):
            work = tempfile.mkdtemp(prefix="kalvix-by-handle-")
            try:
                case(kalvix, state, locale, work)
            finally:
                shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
