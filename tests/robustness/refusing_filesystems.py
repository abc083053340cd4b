#!/usr/bin/env python3
"""File systems that refuse, in a private mount namespace of the test's own:

  readonly        a read-only tmpfs: every rename fails and nothing changes; each
                  Russian name the run reaches is reported, and the run ends with exit 3;
  noreplace       bindfs (FUSE), which refuses renameat2's RENAME_NOREPLACE: renames go
                  through the checked fallback, which still never replaces anything; the
                  names whose Latin name is taken are reported, exit 3;
  noreplace-calls bindfs again, the run traced by strace: the refusal is met once and
                  remembered, the entry's kind comes from the listing, so that each rename
                  costs its two steps and no more; and without --jobs a run on FUSE walks
                  on 16 threads;
  signal-mkdirat  bindfs, and SIGTERM raised inside the fallback (by the preloaded hook)
  signal-linkat   just after the placeholder directory or the new hard link is made: the
                  run still ends by the signal, once the rename is whole, so every entry
                  is left under exactly one name;
  taken-tmpfs     a Latin name taken by an entry that differs from it only in letter
  taken-ntfs      case, as Windows compares: on tmpfs, on NTFS through ntfs-3g, and on
  taken-exfat     exFAT (case-insensitive itself) on a loop device. The Russian names
                  keep their names and are reported, exit 3.

usage: refusing_filesystems.py KALVIX MODE [HOOK-LIBRARY]"""

import contextlib
import ctypes
import errno
import glob
import os
import re
import shutil
import signal
import subprocess
import sys

import harness
from harness import DIR, check, readable

NAMESPACE_FLAG = "KALVIX_PRIVATE_MOUNTS"
EXISTS, READ_ONLY = b"File exists", b"Read-only file system"


def skip(message: str) -> None:
    print("SKIP: " + message)
    sys.exit(harness.SKIP)


def tool(name: str) -> str:
    path = shutil.which(name)
    check(path is not None, "%s is missing (scripts/deps.sh installs it)" % name)
    return path


def enter_private_mount_namespace() -> None:
    """Runs this script again inside `unshare -m`, so that its mounts vanish with it."""
    if os.environ.get(NAMESPACE_FLAG) == "1":
        return
    if os.geteuid() != 0:
        skip("mounting needs root")
    tool("unshare")
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        skip("no private mount namespace here: " + probe.stderr.strip())
    env = dict(os.environ, **{NAMESPACE_FLAG: "1"})
    sys.stdout.flush()
    os.execvpe("unshare", ["unshare", "-m", "--propagation", "private", sys.executable,
                           *sys.argv], env)


def mount(*args) -> None:
    subprocess.run([tool("mount"), *args], check=True)


def is_mounted(path: str) -> bool:
    with open("/proc/self/mountinfo") as f:
        return any(line.split()[4] == path for line in f)


@contextlib.contextmanager
def mounted(command, point: str):
    """Mounts with `command`, which returns once the file system is there (FUSE daemons
    detach only then), and unmounts on the way out."""
    result = subprocess.run(command, capture_output=True, text=True)
    check(result.returncode == 0 and is_mounted(point),
          "%s could not mount: exit %d, %s" % (command[0], result.returncode,
                                               (result.stdout + result.stderr).strip()))
    try:
        yield
    finally:
        subprocess.run(["umount", point], check=False)


def need_fuse() -> None:
    if not os.path.exists("/dev/fuse"):
        skip("no /dev/fuse here")


def entries(*pairs) -> dict:
    return {p.encode(): v for p, v in pairs}


def not_renamed(directory: str, name: str, reason: bytes) -> bytes:
    return b"kalvix: %s/%s: not renamed: %s" % (os.path.realpath(directory).encode(),
                                                name.encode(), reason)


def expect_reports(kalvix: str, args, wanted, what: str) -> None:
    check_reports(harness.run_kalvix(kalvix, args, env=harness.headless_env()), wanted, what)


def check_reports(result: harness.Run, wanted, what: str) -> None:
    """A run that completed with exit 3 and reported exactly the lines `wanted`, in any
    order: the order is the file system's."""
    got = result.stderr.split(b"\n")
    check(result.returncode == 3 and not result.stdout and got[-1] == b"" and
          sorted(got[:-1]) == sorted(wanted),
          "%s: exit %s, stdout %r, stderr lines %r; wanted exit 3 and the lines %r" %
          (what, result.returncode, result.stdout, readable(got), readable(sorted(wanted))))


READ_ONLY_TREE = entries(("файл", b"1"), ("Папка", DIR), ("Папка/ф", b"2"), ("Мат", b"3"),
                         ("Mat", b"4"), ("ссылка", ("link", "Папка".encode())), ("Ъ", b"5"))

# What each pair of options reaches there. Mat is listed, so Мат is refused before the
# file system is asked; Ъ has an empty Latin name and is no failure. With -r neither the
# directory nor the link to it is renamed; without -o the directory is entered under the
# name it kept.
READ_ONLY_REPORTS = {
    ("r", "o"): [("файл", READ_ONLY), ("Папка", READ_ONLY), ("Папка/ф", READ_ONLY),
                 ("Мат", EXISTS), ("ссылка", READ_ONLY)],
    ("-r", "-o"): [("файл", READ_ONLY), ("Мат", EXISTS)],
    ("-r", "o"): [("файл", READ_ONLY), ("Папка/ф", READ_ONLY), ("Мат", EXISTS)],
}


def read_only(kalvix: str, scratch: str) -> None:
    point = os.path.join(scratch, "ro")
    os.mkdir(point)
    mount("-t", "tmpfs", "-o", "size=16m", "tmpfs", point)
    try:
        harness.build(point, READ_ONLY_TREE)
        mount("-o", "remount,ro", point)
        check(not os.access(point, os.W_OK), "the tmpfs is still writable")
        for args, reports in READ_ONLY_REPORTS.items():
            expect_reports(kalvix, [*args, point],
                           [not_renamed(point, name, reason) for name, reason in reports],
                           "kalvix %s on a read-only file system" % " ".join(args))
            check(harness.snapshot(point) == READ_ONLY_TREE,
                  "the read-only tree changed: %r" % readable(harness.snapshot(point)))
        print("ok   read-only tmpfs: 3 runs, each name reported, exit 3, nothing changed")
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
# The same on every run: these names are taken, whatever holds them.
NO_REPLACE_TAKEN = ["Мат", "Дом", "Папка", "Каталог", "связь"]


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


@contextlib.contextmanager
def bindfs(scratch: str):
    """A bindfs view of a fresh directory: yields (directory, mount point)."""
    need_fuse()
    source, point = os.path.join(scratch, "source"), os.path.join(scratch, "fuse")
    os.mkdir(source)
    os.mkdir(point)
    with mounted([tool("bindfs"), source, point], point):
        if not refuses_no_replace(point):
            skip("bindfs takes RENAME_NOREPLACE here, so the fallback is not reached")
        print("ok   bindfs refuses RENAME_NOREPLACE with EINVAL")
        yield source, point


def no_replace(kalvix: str, scratch: str) -> None:
    with bindfs(scratch) as (source, point):
        harness.build(source, NO_REPLACE_BEFORE)
        # One file with two names, the Latin one among them: linking it anew must fail.
        with open(os.path.join(source, "связь"), "wb") as f:
            f.write(b"one file, two names")
        os.link(os.path.join(source, "связь"), os.path.join(source, "svyaz"))

        taken = [not_renamed(point, name, EXISTS) for name in NO_REPLACE_TAKEN]
        expect_reports(kalvix, ["r", "o", point], taken, "kalvix r o through bindfs")
        got = harness.snapshot(source)
        check(got == NO_REPLACE_AFTER, "through bindfs:\n  got    %r\n  wanted %r" %
              readable((sorted(got.items()), sorted(NO_REPLACE_AFTER.items()))))
        for name, value in NO_REPLACE_AFTER.items():
            if isinstance(value, bytes):
                links = os.lstat(os.path.join(source.encode(), name)).st_nlink
                wanted = 2 if name in ("svyaz".encode(), "связь".encode()) else 1
                check(links == wanted, "%r has %d names, wanted %d" %
                      (readable(name), links, wanted))
        # A second run finds the same names taken and changes nothing.
        expect_reports(kalvix, ["r", "o", point], taken, "second run through bindfs")
        check(harness.snapshot(source) == NO_REPLACE_AFTER, "the second run changed the tree")
        print("ok   bindfs: %d entries, renamed through the fallback, nothing replaced, "
              "%d taken names reported" % (len(NO_REPLACE_BEFORE), len(taken)))


CALLS_FILES = ["файл%d" % n for n in range(12)]
CALLS_DIRS = ["папка%d" % n for n in range(4)]
TRACED = ("renameat2", "renameat", "linkat", "unlinkat", "mkdirat", "newfstatat", "statx")


def no_replace_calls(kalvix: str, scratch: str) -> None:
    strace = tool("strace")
    with bindfs(scratch) as (source, point):
        tree = {**entries(*((name, b"x") for name in CALLS_FILES)),
                **entries(*((name, DIR) for name in CALLS_DIRS)),
                **entries(*((name + "/ф", b"y") for name in CALLS_DIRS))}
        harness.build(source, tree)
        log = os.path.join(scratch, "calls.log")
        # LeakSanitizer cannot work under ptrace: a sanitized build's leaks are looked for
        # in every other run.
        env = harness.headless_env()
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        result = harness.run_kalvix(strace, ["-f", "-qq", "-o", log, "-e",
                                             "trace=" + ",".join(TRACED), kalvix, "--jobs", "1",
                                             "r", "o", point], env=env)
        check(result.returncode == 0 and not result.stderr, "traced run: " + result.describe())
        with open(log, "rb") as f:
            # "PID name(arguments) = result", the PID where strace gives it.
            calls = [re.sub(rb"^\d+ +", b"", line) for line in f.read().splitlines()]
        check(calls, "strace recorded nothing: %s" % result.describe())
        count = {name: sum(1 for c in calls if c.startswith(name.encode() + b"(")) for name in TRACED}
        renamed = len(CALLS_FILES) + 2 * len(CALLS_DIRS)
        wanted = {"renameat2": 1, "linkat": renamed - len(CALLS_DIRS),
                  "unlinkat": renamed - len(CALLS_DIRS), "mkdirat": len(CALLS_DIRS),
                  "renameat": len(CALLS_DIRS)}
        check(all(count[name] == n for name, n in wanted.items()),
              "system calls %r, wanted %r" % (count, wanted))
        names = [n.encode() for n in CALLS_FILES + CALLS_DIRS + ["ф"]]
        statted = [c for c in calls if c.startswith((b"newfstatat(", b"statx(")) and
                   any(b'"%s"' % n in c for n in names)]
        check(not statted, "entries asked for their kind again: %r" % readable(statted[:5]))
        expected = {("papka%d" % n).encode(): DIR for n in range(4)}
        expected.update({("papka%d/f" % n).encode(): b"y" for n in range(4)})
        expected.update({("faiyl%d" % n).encode(): b"x" for n in range(12)})
        check(harness.snapshot(source) == expected,
              "through bindfs: %r" % readable(sorted(harness.snapshot(source).items())))
        print("ok   bindfs: %d renames in %r calls: one refused renameat2, two steps each, "
              "no stat of an entry" % (renamed, count))
        # FUSE waits on its daemon: without --jobs a run there walks on 16 threads, as many
        # as --jobs 16 starts (a sanitizer's runtime may start one of its own in both).
        def threads(*options) -> int:
            result = harness.run_kalvix(strace, ["-f", "-qq", "-o", log, "-e",
                                                 "trace=clone,clone3", kalvix, *options, "r", "o",
                                                 point], env=env)
            check(result.returncode == 0, "threads of %r: %s" % (options, result.describe()))
            with open(log, "rb") as f:
                return sum(1 for line in f if re.match(rb"(\d+ +)?clone3?\(", line))

        started, sixteen, eight = threads(), threads("--jobs", "16"), threads("--jobs", "8")
        check(started == sixteen != eight and sixteen >= 2 * 16,
              "a default run through FUSE started %d threads, --jobs 16 %d, --jobs 8 %d"
              % (started, sixteen, eight))
        print("ok   bindfs: a default run walks on 16 threads")


# After the hook's call, the tree before the sequence or the tree after it, nothing else.
SIGNAL_CASES = {
    "mkdirat": (entries(("Папка", DIR), ("Папка/ф", b"1")),
                [entries(("Папка", DIR), ("Папка/ф", b"1")),
                 entries(("Papka", DIR), ("Papka/ф", b"1"))]),
    "linkat": (entries(("Файл", b"x")), [entries(("Файл", b"x")), entries(("Faiyl", b"x"))]),
}


def signal_in_fallback(kalvix: str, scratch: str, function: str, hook: str) -> None:
    before, outcomes = SIGNAL_CASES[function]
    with bindfs(scratch) as (source, point):
        harness.build(source, before)
        env = harness.preload_env(hook, KALVIX_HOOK_SIGNAL_AFTER=function)
        result = harness.run_kalvix(kalvix, ["r", "o", point], env=env)
        check(result.returncode == -signal.SIGTERM,
              "SIGTERM after %s: the run did not end by it: %s" % (function, result.describe()))
        got = harness.snapshot(source)
        check(got in outcomes, "SIGTERM after %s left %r, wanted one of %r" %
              (function, readable(got), readable(outcomes)))
        for name, value in got.items():
            if isinstance(value, bytes):
                links = os.lstat(os.path.join(source.encode(), name)).st_nlink
                check(links == 1, "SIGTERM after %s: %r has %d names" %
                      (function, readable(name), links))
        print("ok   SIGTERM after %s in the fallback: ended by it, each entry under one name"
              % function)


TAKEN_BEFORE = entries(
    ("Мат2.txt", b"russian"), ("MAT2.txt", b"latin"),
    ("Дом-\u00e9", b"russian, small e acute"), ("DOM-\u00c9", b"latin, capital E acute"),
    ("Кот.txt", b"alone"),
)
TAKEN_AFTER = {("Kot.txt".encode() if k == "Кот.txt".encode() else k): v
               for k, v in TAKEN_BEFORE.items()}
TAKEN = ["Мат2.txt", "Дом-\u00e9"]


@contextlib.contextmanager
def tmpfs_volume(scratch: str):
    point = os.path.join(scratch, "tmpfs")
    os.mkdir(point)
    mount("-t", "tmpfs", "-o", "size=16m", "tmpfs", point)
    try:
        yield point
    finally:
        subprocess.run(["umount", point], check=False)


@contextlib.contextmanager
def ntfs_volume(scratch: str):
    mkntfs, ntfs_3g = tool("mkntfs"), tool("ntfs-3g")
    need_fuse()
    image, point = os.path.join(scratch, "ntfs.img"), os.path.join(scratch, "ntfs")
    os.mkdir(point)
    with open(image, "wb") as f:
        f.truncate(16 << 20)
    made = subprocess.run([mkntfs, "-F", "-q", "-f", image], capture_output=True, text=True)
    check(made.returncode == 0, "mkntfs: " + made.stderr.strip())
    with mounted([ntfs_3g, image, point], point):
        print("note ntfs-3g %s RENAME_NOREPLACE" %
              ("refuses" if refuses_no_replace(point) else "takes"))
        yield point


@contextlib.contextmanager
def exfat_volume(scratch: str):
    losetup, mkfs, exfat_fuse = tool("losetup"), tool("mkfs.exfat"), tool("mount.exfat-fuse")
    need_fuse()
    image, point = os.path.join(scratch, "exfat.img"), os.path.join(scratch, "exfat")
    os.mkdir(point)
    with open(image, "wb") as f:
        f.truncate(16 << 20)
    attach = subprocess.run([losetup, "-f", "--show", image], capture_output=True, text=True)
    if attach.returncode != 0:
        if "unused loop device" in attach.stderr or not (
                glob.glob("/dev/loop[0-9]*") or os.path.exists("/dev/loop-control")):
            skip("no free loop device: " + attach.stderr.strip())
        harness.fail("losetup: " + attach.stderr.strip())
    device = attach.stdout.strip()
    try:
        subprocess.run([mkfs, device], check=True, stdout=subprocess.DEVNULL)
        with mounted([exfat_fuse, device, point], point):
            yield point
    finally:
        subprocess.run([losetup, "-d", device], check=False)


VOLUMES = {"tmpfs": tmpfs_volume, "ntfs": ntfs_volume, "exfat": exfat_volume}


def taken_ignoring_case(kalvix: str, scratch: str, volume: str) -> None:
    with VOLUMES[volume](scratch) as point:
        case = os.path.join(point, "taken")
        os.mkdir(case)
        harness.build(case, TAKEN_BEFORE)
        check(harness.snapshot(case) == TAKEN_BEFORE, "%s: the tree was not built: %r" %
              (volume, readable(harness.snapshot(case))))
        what = "kalvix r o on %s" % volume
        result = harness.run_kalvix(kalvix, ["r", "o", case], env=harness.headless_env())
        got = harness.snapshot(case)
        check(got == TAKEN_AFTER, "%s: got %r, wanted %r (%s)" %
              (what, readable(sorted(got)), readable(sorted(TAKEN_AFTER)), result.describe()))
        check_reports(result, [not_renamed(case, name, EXISTS) for name in TAKEN], what)
        print("ok   %s: names taken but for letter case kept and reported, the control "
              "renamed" % volume)


def main() -> None:
    kalvix = harness.kalvix_path()
    hook = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    modes = {
        "readonly": read_only,
        "noreplace": no_replace,
        "noreplace-calls": no_replace_calls,
        **{"signal-" + f: (lambda k, s, f=f: signal_in_fallback(k, s, f, hook))
           for f in SIGNAL_CASES},
        **{"taken-" + v: (lambda k, s, v=v: taken_ignoring_case(k, s, v)) for v in VOLUMES},
    }

    def prepare(mode: str) -> None:
        if mode.startswith("signal-") and (hook is None or not os.path.isfile(hook)):
            harness.fail("%s needs the hook library: %r" % (mode, hook))
        enter_private_mount_namespace()

    harness.run_mode(kalvix, modes, prepare, " [HOOK-LIBRARY]")


if __name__ == "__main__":
    main()
