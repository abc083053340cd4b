#!/usr/bin/env python3
"""A dry run foresees what the system would refuse: its lines and exit status are those of
the real run, and the renames it prints are the ones the real run makes (--verbose),
compared without their order, which the parallel walk does not fix.

  readonly   a read-only bind mount: every rename refused with "Read-only file system";
  nobody     as nobody (setpriv): a directory it may not write ("Permission denied"), a
             sticky directory whose entry belongs to another ("Operation not permitted")
             beside one of its own, and what it may rename, in one tree.

usage: dry_run_foresight.py KALVIX MODE"""

import os
import shutil
import subprocess
import sys

import harness
from harness import DIR, check, readable

TREE = {
    "файл".encode(): b"1", "Папка".encode(): DIR, "Папка/ф".encode(): b"2",
    "Мат".encode(): b"3", "Mat".encode(): b"4", "ссылка".encode(): ("link", b"Papka"),
}


def compare(kalvix: str, run_as, tree: str, what: str) -> None:
    """The dry run, then the real one with --verbose, over `tree`: the same lines."""
    env = harness.headless_env()
    before = harness.snapshot(tree)
    dry = harness.run_kalvix(run_as[0], [*run_as[1:], kalvix, "--dry-run", "r", "o", tree],
                             env=env)
    check(harness.snapshot(tree) == before, "%s: the dry run changed the tree" % what)
    real = harness.run_kalvix(run_as[0], [*run_as[1:], kalvix, "--verbose", "r", "o", tree],
                              env=env)
    lines = lambda out: sorted(out.splitlines())
    check(dry.returncode == real.returncode and lines(dry.stderr) == lines(real.stderr) and
          lines(dry.stdout) == lines(real.stdout),
          "%s: the dry run foresaw\n  exit %d, stderr %r, stdout %r\nthe run did\n  exit %d, "
          "stderr %r, stdout %r" % (what, dry.returncode, readable(lines(dry.stderr)),
                                    readable(dry.stdout), real.returncode,
                                    readable(lines(real.stderr)), readable(real.stdout)))
    check(real.returncode == 3 and real.stderr, "%s: the real run refused nothing: %s" %
          (what, real.describe()))
    print("ok   %s: the dry run's %d lines and exit %d are the run's" %
          (what, len(dry.stderr.splitlines()) + len(dry.stdout.splitlines()), dry.returncode))


def read_only(kalvix: str, scratch: str) -> None:
    import refusing_filesystems
    source, point = os.path.join(scratch, "source"), os.path.join(scratch, "ro")
    os.mkdir(source)
    os.mkdir(point)
    harness.build(source, TREE)
    refusing_filesystems.mount("--bind", source, point)
    try:
        refusing_filesystems.mount("-o", "remount,bind,ro", point)
        compare(kalvix, ["env"], point, "read-only bind mount")
        check(harness.snapshot(source) == TREE, "the read-only tree changed")
    finally:
        subprocess.run(["umount", point], check=False)


def as_nobody(kalvix: str, scratch: str) -> None:
    check(shutil.which("setpriv") is not None, "setpriv is missing (util-linux)")
    nobody = int(subprocess.run(["id", "-u", "nobody"], capture_output=True, text=True,
                                check=True).stdout)
    os.chmod(scratch, 0o755)
    tree = os.path.join(scratch, "tree")
    os.mkdir(tree)
    harness.build(tree, {
        **TREE,
        "Чужая".encode(): DIR, "Чужая/ф".encode(): b"in a directory of root's",
        "Общая".encode(): DIR, "Общая/чужой".encode(): b"root's", "Общая/свой".encode(): b"own",
        "Своя".encode(): DIR, "Своя/ф".encode(): b"own directory",
    })
    for directory, _, files in os.walk(tree):
        for name in [directory] + [os.path.join(directory, f) for f in files]:
            if "Чужая" not in name and "чужой" not in name and not name.endswith("Общая"):
                os.lchown(name, nobody, -1)
    os.chmod(os.path.join(tree, "Чужая"), 0o755)
    os.chmod(os.path.join(tree, "Общая"), 0o1777)
    compare(kalvix, ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"], tree,
            "as nobody")


def main() -> None:
    kalvix = harness.kalvix_path()
    modes = {"readonly": read_only, "nobody": as_nobody}

    def prepare(mode: str) -> None:
        if os.geteuid() != 0:
            harness.fail("needs root, to mount and to give the tree away")
        if mode == "readonly":
            import refusing_filesystems
            refusing_filesystems.enter_private_mount_namespace()

    harness.run_mode(kalvix, modes, prepare)


if __name__ == "__main__":
    main()
