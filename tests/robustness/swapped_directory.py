#!/usr/bin/env python3
"""A directory swapped for a symbolic link between its listing and its descent.

The preloaded hook (race_hook.c) waits for the rename of ROOT/Папка to Papka, moves the
directory aside to Papka.moved and puts a link Papka -> OUT in its place, before the
walk goes down. The walk must not follow the link out of the tree: OUT/Снаружи.txt keeps
its name, the link stays as the hook made it, and the moved directory, listed by nobody,
is untouched. The run ends silently with exit 0, as it does for any link.

usage: swapped_directory.py KALVIX HOOK-LIBRARY"""

import os
import sys

import harness
from harness import DIR, check, readable


def entries(*pairs) -> dict:
    return {p.encode(): v for p, v in pairs}


def main() -> None:
    kalvix = harness.kalvix_path()
    if len(sys.argv) < 3 or not os.path.isfile(sys.argv[2]):
        harness.fail("usage: %s KALVIX HOOK-LIBRARY" % sys.argv[0])
    hook = os.path.abspath(sys.argv[2])
    scratch = harness.scratch_dir("swap")
    try:
        root, out = os.path.join(scratch, "root"), os.path.join(scratch, "out")
        os.mkdir(root)
        os.mkdir(out)
        harness.build(root, entries(("Папка", DIR), ("Папка/Файл", b"inside")))
        outside = entries(("Снаружи.txt", b"outside the tree"))
        harness.build(out, outside)

        env = harness.preload_env(hook, KALVIX_HOOK_SWAP_NAME="Papka",
                                  KALVIX_HOOK_SWAP_TARGET=out)
        result = harness.run_kalvix(kalvix, ["r", "o", root], env=env)
        check(os.path.isdir(os.path.join(root, "Papka.moved")),
              "the hook did not swap the directory for a link: %s" % result.describe())
        check(harness.snapshot(out) == outside,
              "the walk followed the link out of the tree: %r" % readable(harness.snapshot(out)))
        got = harness.snapshot(root)
        wanted = entries(("Papka", ("link", out.encode())), ("Papka.moved", DIR),
                         ("Papka.moved/Файл", b"inside"))
        check(got == wanted, "the tree: got %r, wanted %r" % readable((got, wanted)))
        check(result.returncode == 0 and not result.stderr and not result.stdout,
              "a link in place of a listed directory: %s, stdout %r" %
              (result.describe(), result.stdout))
        print("ok   a directory swapped for a link before its descent is not entered")
    finally:
        harness.remove_tree(scratch)
    print("PASS")


if __name__ == "__main__":
    main()
