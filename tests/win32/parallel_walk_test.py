#!/usr/bin/env python3
"""The Windows build's parallel walk gives exactly the sequential walk's result: the same
generated trees, one copy walked with --jobs 1, others with --jobs 4 and with the default,
under Wine in each locale; the trees, the exit statuses and the lines compared.

Usage: parallel_walk_test.py WINDOWS_KALVIX WINE_SESSION_STATE"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "robustness"))
from end_to_end_test import LOCALES, generate, listing, windows_path  # noqa: E402
from harness import check, fail  # noqa: E402

SEEDS = [4, 5, 6]
JOBS = [["--jobs", "4"], []]  # four threads, and the default


def run(kalvix, state, locale, options, tree):
    env = dict(os.environ, LANG=locale, LC_ALL=locale)
    wine_run = os.path.join(os.path.dirname(__file__), "wine_run.sh")
    result = subprocess.run([wine_run, state, kalvix] + options + ["r", "o", windows_path(tree)],
                            env=env, capture_output=True, timeout=300)
    # The lines name the copy: each is read relative to its tree. Wine's own notes go.
    lines = sorted(line.replace(windows_path(tree), "TREE")
                   for line in result.stderr.decode(errors="replace").splitlines()
                   if not line.startswith("wine: Read access denied"))
    return result.returncode, lines


def main() -> None:
    if len(sys.argv) != 3:
        fail(__doc__)
    kalvix, state = sys.argv[1:]
    check(os.path.isfile(kalvix), "no executable at %s" % kalvix)
    work = tempfile.mkdtemp(prefix="kalvix-parallel-")
    try:
        for seed in SEEDS:
            source = os.path.join(work, "source-%d" % seed)
            os.mkdir(source)
            generate(source, seed)
            # A name taken by a Latin one keeps its Russian name: some lines to compare.
            os.makedirs(os.path.join(source, "Папка", "Дом"))
            os.makedirs(os.path.join(source, "Папка", "Dom"))
            for locale in LOCALES:
                copies = []
                for i in range(1 + len(JOBS)):
                    copy = os.path.join(work, "%s-%d-%d" % (locale, seed, i))
                    shutil.copytree(source, copy, symlinks=True)
                    copies.append(copy)
                expected = run(kalvix, state, locale, ["--jobs", "1"], copies[0])
                after = listing(copies[0])
                check(after != listing(source), "seed %d, %s: nothing renamed" % (seed, locale))
                check(expected[0] == 3 and expected[1],
                      "seed %d, %s: the sequential walk gave %r" % (seed, locale, expected))
                for options, copy in zip(JOBS, copies[1:]):
                    got = run(kalvix, state, locale, options, copy)
                    what = "seed %d, %s, %s" % (seed, locale, " ".join(options) or "default")
                    check(got == expected, "%s: %r where --jobs 1 gave %r" % (what, got, expected))
                    check(listing(copy) == after, "%s: the trees differ" % what)
                print("seed %d, %s: %d entries, the same after every --jobs"
                      % (seed, locale, len(after)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
