#!/usr/bin/env python3
"""The Windows build renames exactly what the Linux build renames: the same generated
trees, one run of each build on its own copy, the Windows one under Wine in each locale,
and the listings (paths and contents) compared.

Usage: end_to_end_test.py LINUX_KALVIX WINDOWS_KALVIX WINE_SESSION_STATE"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "robustness"))
from harness import (check, check_complete_run, fail, fold_case, has_cyrillic,  # noqa: E402
                     headless_env, run_kalvix, to_latin)

LOCALES = ["ru_RU.UTF-8", "en_US.UTF-8"]
SEEDS = [1, 2, 3]

# Pieces of names: Russian words that collide when transliterated (Мат, Мать, МАТ),
# Latin ones they collide with, signs that vanish, dots, blanks and other scripts. No
# character that Windows forbids in a name, and no name that ends in a dot or a blank,
# which Windows strips.
PIECES = ["Мат", "Мать", "МАТ", "Mat", "mat", "Дом", "日本", "Ёж", "ёлка", "Щука", "Ъ", "Ь",
          "Подъезд", "Съешь", "Привет мир", "file", "Readme", "№5", "é", "Ɐ", "-", "_", "(1)"]
EXTENSIONS = ["", ".txt", ".TXT", ".doc", ".тхт"]


def name(rng: random.Random) -> str:
    text = "".join(rng.choice(PIECES) for _ in range(rng.randint(1, 3)))
    if rng.random() < 0.1:
        text = "." + text
    return (text + rng.choice(EXTENSIONS)).strip(" .") or "x"


def latin_key(entry: str) -> bytes:
    return fold_case(to_latin(entry).encode())


def generate(root: str, seed: int) -> None:
    """A tree of Russian, Latin and other names, files and directories. Two Russian names
    that map to one Latin name in one directory are left out: which of them keeps its
    name follows the listing's order, and Wine lists a directory sorted where Linux lists
    it in the file system's own order. A Russian name whose Latin name is taken by a Latin
    one stays in: it keeps its name in any order."""
    rng = random.Random(seed)
    directories = [root]
    russian = {}  # the Latin keys of each directory's Russian names
    for _ in range(300):
        parent = rng.choice(directories)
        entry = name(rng)
        path = os.path.join(parent, entry)
        if os.path.lexists(path):
            continue
        if has_cyrillic(entry):
            keys = russian.setdefault(parent, set())
            if latin_key(entry) in keys:
                continue
            keys.add(latin_key(entry))
        if rng.random() < 0.25 and len(directories) < 60:
            os.mkdir(path)
            directories.append(path)
        else:
            with open(path, "w", encoding="utf-8") as out:
                out.write(os.path.relpath(path, root))
    os.makedirs(os.path.join(root, "Папка"), exist_ok=True)
    with open(os.path.join(root, "Папка", "Дом日本.txt"), "w", encoding="utf-8") as out:
        out.write("Дом日本")


def listing(root: str) -> dict:
    entries = {}
    for directory, names, files in os.walk(root):
        for entry in names + files:
            path = os.path.join(directory, entry)
            relative = os.path.relpath(path, root)
            if os.path.isdir(path):
                entries[relative] = None
            else:
                with open(path, "rb") as f:
                    entries[relative] = f.read()
    return entries


def windows_path(path: str) -> str:
    return "Z:" + path.replace("/", "\\")


def main() -> None:
    if len(sys.argv) != 4:
        fail(__doc__)
    linux, windows, state = sys.argv[1:]
    for program in (linux, windows):
        check(os.access(program, os.X_OK), "no executable at %s" % program)
    wine_run = os.path.join(os.path.dirname(__file__), "wine_run.sh")
    work = tempfile.mkdtemp(prefix="kalvix-e2e-")
    try:
        for seed in SEEDS:
            source = os.path.join(work, "source-%d" % seed)
            os.mkdir(source)
            generate(source, seed)
            # Copies made the same way list in the same order, so that the same one of two
            # names that map to one Latin name wins in each.
            copies = {}
            for place in ["linux"] + LOCALES:
                copies[place] = os.path.join(work, "%s-%d" % (place, seed))
                shutil.copytree(source, copies[place], symlinks=True)
            result = run_kalvix(linux, ["r", "o", copies["linux"]], env=headless_env())
            check_complete_run(result, "Linux, seed %d" % seed)
            expected = listing(copies["linux"])
            check(expected != listing(source), "seed %d: the Linux run renamed nothing" % seed)
            check("Papka/Dom日本.txt" in expected, "seed %d: Дом日本.txt not renamed" % seed)
            for locale in LOCALES:
                env = dict(os.environ, LANG=locale, LC_ALL=locale)
                run = subprocess.run(
                    [wine_run, state, windows, "r", "o", windows_path(copies[locale])],
                    env=env, capture_output=True, timeout=300)
                check(run.returncode == result.returncode,
                      "seed %d, %s: exit %d where Linux gave %d: %r" %
                      (seed, locale, run.returncode, result.returncode, run.stderr[-500:]))
                got = listing(copies[locale])
                if got != expected:
                    only_linux = sorted(set(expected) - set(got))[:10]
                    only_windows = sorted(set(got) - set(expected))[:10]
                    fail("seed %d, %s: the trees differ; only after Linux: %s; only after "
                         "Windows: %s" % (seed, locale, only_linux, only_windows))
            print("seed %d: %d entries, the same after both builds in both locales"
                  % (seed, len(expected)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
