#!/usr/bin/env python3
"""File systems that refuse, in a private mount namespace of the test's own:

  readonly   a read-only tmpfs: every rename fails silently, the run ends with exit 0
             and nothing changes;
  noreplace  bindfs (FUSE), which refuses renameat2's RENAME_NOREPLACE: renames go
             through the checked fallback, which still never replaces anything.

usage: refusing_filesystems.py KALVIX readonly|noreplace"""

import ctypes
import errno
import os
import shutil
import subprocess
import sys
import time

import harness
from harness import DIR, check

NAMESPACE_FLAG = "KALVIX_PRIVATE_MOUNTS"


def skip(message: str) -> None:
    print("SKIP: " + message)
    sys.exit(harness.SKIP)


def enter_private_mount_namespace() -> None:
    """Runs this script again inside `unshare -m`, so that its mounts vanish with it."""
    if os.environ.get(NAMESPACE_FLAG) == "1":
        return
    if os.geteuid() != 0:
        skip("mounting needs root")
    if shutil.which("unshare") is None:
        skip("unshare (util-linux) is missing")
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        skip("no private mount namespace here: " + probe.stderr.strip())
    env = dict(os.environ, **{NAMESPACE_FLAG: "1"})
    sys.stdout.flush()
    os.execvpe("unshare", ["unshare", "-m", "--propagation", "private", sys.executable,
                           *sys.argv], env)


def mount(*args) -> None:
    subprocess.run(["mount", *args], check=True)


def is_mounted(path: str) -> bool:
    with open("/proc/self/mountinfo") as f:
        return any(line.split()[4] == path for line in f)


def expect_run(kalvix: str, args, what: str) -> None:
    result = harness.run_kalvix(kalvix, args)
    check(result.returncode == 0 and not result.stderr, "%s: %s" % (what, result.describe()))


def entries(*pairs) -> dict:
    return {p.encode(): v for p, v in pairs}


READ_ONLY_TREE = entries(("файл", b"1"), ("Папка", DIR), ("Папка/ф", b"2"), ("Мат", b"3"),
                         ("Mat", b"4"), ("ссылка", ("link", "Папка".encode())), ("Ъ", b"5"))


def read_only(kalvix: str, scratch: str) -> None:
    point = os.path.join(scratch, "ro")
    os.mkdir(point)
    mount("-t", "tmpfs", "-o", "size=16m", "tmpfs", point)
    try:
        harness.build(point, READ_ONLY_TREE)
        mount("-o", "remount,ro", point)
        check(not os.access(point, os.W_OK), "the tmpfs is still writable")
        for args in (["r", "o"], ["-r", "-o"], ["-r", "o"]):
            expect_run(kalvix, [*args, point], "kalvix %s on a read-only file system" %
                       " ".join(args))
            check(harness.snapshot(point) == READ_ONLY_TREE,
                  "the read-only tree changed: %r" % harness.snapshot(point))
        print("ok   read-only tmpfs: 3 runs, exit 0, silent, nothing changed")
    finally:
        subprocess.run(["umount", point], check=False)


# Each Russian name against what holds its Latin name already, if anything.
NO_REPLACE_BEFORE = entries(
    ("файл", b"plain file"),
    ("пустой", b""),
    ("Мат", b"russian file"), ("Mat", b"latin file"),
    ("Дом", b"russian file"), ("Dom", DIR), ("Dom/x", b"in latin dir"),
    ("Река", DIR), ("Река/ф", b"in renamed dir"),
    ("Папка", DIR), ("Папка/ф", b"in kept dir"), ("Papka", b"latin file"),
    ("Каталог", DIR), ("Каталог/ф", b"in kept dir"), ("Katalog", DIR),  # empty: rename(2) would replace it
    ("ссылка", ("link", "Река".encode())),
)
NO_REPLACE_AFTER = entries(
    ("faiyl", b"plain file"),
    ("pustoiy", b""),
    ("Мат", b"russian file"), ("Mat", b"latin file"),
    ("Дом", b"russian file"), ("Dom", DIR), ("Dom/x", b"in latin dir"),
    ("Reka", DIR), ("Reka/f", b"in renamed dir"),
    ("Папка", DIR), ("Папка/f", b"in kept dir"), ("Papka", b"latin file"),
    ("Каталог", DIR), ("Каталог/f", b"in kept dir"), ("Katalog", DIR),
    ("ssilka", ("link", "Река".encode())),
    ("svyaz", b"one file, two names"), ("связь", b"one file, two names"),
)


def refuses_no_replace(directory: str) -> bool:
    libc = ctypes.CDLL(None, use_errno=True)
    rename_noreplace = 1
    at_fdcwd = -100
    source = os.path.join(directory, "probe")
    open(source, "wb").close()
    result = libc.renameat2(at_fdcwd, source.encode(), at_fdcwd,
                            (source + "2").encode(), rename_noreplace)
    code = ctypes.get_errno()
    for name in (source, source + "2"):
        if os.path.lexists(name):
            os.unlink(name)
    return result != 0 and code in (errno.EINVAL, errno.ENOSYS, errno.EOPNOTSUPP)


def no_replace(kalvix: str, scratch: str) -> None:
    if shutil.which("bindfs") is None:
        skip("bindfs is missing")
    if not os.path.exists("/dev/fuse"):
        skip("no /dev/fuse here")
    source, point = os.path.join(scratch, "source"), os.path.join(scratch, "fuse")
    os.mkdir(source)
    os.mkdir(point)
    harness.build(source, NO_REPLACE_BEFORE)
    # One file with two names, the Latin one among them: linking it anew must fail.
    with open(os.path.join(source, "связь"), "wb") as f:
        f.write(b"one file, two names")
    os.link(os.path.join(source, "связь"), os.path.join(source, "svyaz"))

    daemon = subprocess.Popen(["bindfs", "-f", source, point], stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + 20
        while not is_mounted(point):
            if daemon.poll() is not None:
                skip("bindfs could not mount: %s" % daemon.stderr.read().decode().strip())
            check(time.monotonic() < deadline, "bindfs did not mount within 20 s")
            time.sleep(0.05)
        if not refuses_no_replace(point):
            skip("bindfs takes RENAME_NOREPLACE here, so the fallback is not reached")
        print("ok   bindfs refuses RENAME_NOREPLACE with EINVAL")
        expect_run(kalvix, ["r", "o", point], "kalvix r o through bindfs")
        got = harness.snapshot(source)
        check(got == NO_REPLACE_AFTER, "through bindfs:\n  got    %r\n  wanted %r" %
              (sorted(got.items()), sorted(NO_REPLACE_AFTER.items())))
        for name, value in NO_REPLACE_AFTER.items():
            if isinstance(value, bytes):
                links = os.lstat(os.path.join(source.encode(), name)).st_nlink
                wanted = 2 if name in ("svyaz".encode(), "связь".encode()) else 1
                check(links == wanted, "%r has %d names, wanted %d" % (name, links, wanted))
        # A second run finds nothing more to do and changes nothing.
        expect_run(kalvix, ["r", "o", point], "second run through bindfs")
        check(harness.snapshot(source) == NO_REPLACE_AFTER, "the second run changed the tree")
        print("ok   bindfs: %d entries, renamed through the fallback, nothing replaced"
              % len(NO_REPLACE_BEFORE))
    finally:
        subprocess.run(["umount", point], check=False)
        try:
            daemon.wait(10)
        except subprocess.TimeoutExpired:
            daemon.kill()
            daemon.wait()


def main() -> None:
    kalvix = harness.kalvix_path()
    modes = {"readonly": read_only, "noreplace": no_replace}
    if len(sys.argv) < 3 or sys.argv[2] not in modes:
        harness.fail("usage: %s KALVIX %s" % (sys.argv[0], "|".join(modes)))
    enter_private_mount_namespace()
    scratch = harness.scratch_dir(sys.argv[2])
    try:
        modes[sys.argv[2]](kalvix, scratch)
    finally:
        harness.remove_tree(scratch)
    print("PASS")


if __name__ == "__main__":
    main()
