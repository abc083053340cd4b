#!/usr/bin/env python3
"""--progress: on a terminal, a status line redrawn at most ten times a second, cut to the
terminal's width, cleared before every other line and at the end, where one summary line
stays; off a terminal only the summary line. The terminal is a real pseudo-terminal, and
the run is held up by this script reading it slowly: each name that cannot be renamed
writes a line there, and a line waits until the terminal has room.

Usage: progress_test.py KALVIX
"""
import fcntl
import os
import re
import struct
import subprocess
import sys
import tempfile
import termios
import time

kalvix = sys.argv[1]
failures = []
COLUMNS = 60
TAKEN = 2000  # names whose Latin name is taken: a line each
DIRECTORY = "a-directory-whose-name-is-too-long-for-the-status-line-to-show"


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def make_tree(root):
    inner = os.path.join(root, DIRECTORY)
    os.mkdir(inner)
    for i in range(TAKEN):
        for name in (f"Мат{i:04d}", f"Mat{i:04d}"):
            open(os.path.join(inner, name), "w").close()
    open(os.path.join(inner, "Ель"), "w").close()
    # The walk examines what it lists: "." and ".." of each directory too.
    return TAKEN * 2 + 1 + 1 + 4, 1, TAKEN


def environment():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["LC_ALL"] = "C.UTF-8"
    return env


SUMMARY = re.compile(r"kalvix: (\d+) examined, (\d+) renamed, (\d+) not renamed in \d+:\d\d")
STATUS = re.compile(r"\d+ examined, \d+ renamed, \d+ not renamed, \d+:\d\d( .*)?")

for jobs in ("1", "8"):
    with tempfile.TemporaryDirectory() as root:
        examined, renamed, taken = make_tree(root)
        # Off a terminal: the lines of the run, then the summary, and nothing else.
        run = subprocess.run([kalvix, "--progress", "--jobs", jobs, "r", "o", root],
                             capture_output=True, env=environment(), timeout=300)
        lines = run.stderr.decode().split("\n")
        if run.returncode != 3 or lines[-1] != "" or "\x1b" in run.stderr.decode():
            fail(f"jobs {jobs}, no terminal: status {run.returncode}, {lines[-3:]!r}")
        summary = SUMMARY.fullmatch(lines[-2])
        if not summary or summary.groups() != (str(examined), str(renamed), str(taken)):
            fail(f"jobs {jobs}, no terminal: the summary is {lines[-2]!r}, not "
                 f"{examined} examined, {renamed} renamed, {taken} not renamed")
        if len(lines) != taken + 2:
            fail(f"jobs {jobs}, no terminal: {len(lines) - 2} lines before the summary")

    with tempfile.TemporaryDirectory() as root:
        examined, renamed, taken = make_tree(root)
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, COLUMNS, 0, 0))
        start = time.monotonic()
        process = subprocess.Popen([kalvix, "--progress", "--jobs", jobs, "r", "o", root],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=slave, env=environment())
        os.close(slave)
        output = b""
        while True:
            try:
                chunk = os.read(master, 512)
            except OSError:  # EIO: the program has ended and closed the terminal
                break
            if not chunk:
                break
            output += chunk
            time.sleep(0.005)
        status = process.wait(timeout=300)
        seconds = time.monotonic() - start
        os.close(master)
        text = output.decode()
        if status != 3:
            fail(f"jobs {jobs}, terminal: status {status}")
        draws = [s for s in re.findall(r"\r\x1b\[K([^\r\n\x1b]*)", text) if s[:1].isdigit()]
        for draw in draws:
            if not STATUS.fullmatch(draw):
                fail(f"jobs {jobs}: not a status line: {draw!r}")
            if len(draw) > COLUMNS - 1:
                fail(f"jobs {jobs}: a status line of {len(draw)} columns on {COLUMNS}")
        if len(draws) < 3:
            fail(f"jobs {jobs}: {len(draws)} status lines in a run of {seconds:.1f} s")
        if len(draws) > 10 * seconds + 2:
            fail(f"jobs {jobs}: {len(draws)} status lines in {seconds:.1f} s")
        if not any(" ..." in draw and len(draw) == COLUMNS - 1 for draw in draws):
            fail(f"jobs {jobs}: no status line shows the path cut at its beginning")
        # Every other line starts on a cleared line, and stays whole.
        lines = text.split("\r\n")
        passed_over = [line for line in lines if "not renamed: File exists" in line]
        if len(passed_over) != taken:
            fail(f"jobs {jobs}: {len(passed_over)} lines for names passed over, not {taken}")
        for line in passed_over:
            if not re.fullmatch(r"(\r\x1b\[K)?kalvix: .*/Мат\d{4}: not renamed: File exists",
                                re.sub(r".*\r\x1b\[K(?=kalvix)", "\r\x1b[K", line)):
                fail(f"jobs {jobs}: a line mixed with the status line: {line!r}")
                break
        # At the end: a status line still shown is cleared; the summary is on its own line.
        if lines[-1] != "":
            fail(f"jobs {jobs}: the output ends in an unfinished line: {lines[-1]!r}")
        summary = SUMMARY.fullmatch(lines[-2].rsplit("\r\x1b[K", 1)[-1])
        if not summary or summary.groups() != (str(examined), str(renamed), str(taken)):
            fail(f"jobs {jobs}, terminal: the summary is {lines[-2]!r}")

sys.exit(1 if failures else 0)
