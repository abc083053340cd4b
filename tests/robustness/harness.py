"""Shared pieces of the robustness tests: an independent model of the Latin names,
trees on disk with recorded contents, snapshots, and runs of the real executable."""

import functools
import os
import re
import subprocess
import sys
import tempfile
import time

# Trees here go 1,000 levels deep, and so does the snapshot's recursion.
sys.setrecursionlimit(10_000)

# ctest reads this exit status as "skipped" (SKIP_RETURN_CODE in CMakeLists.txt).
SKIP = 77

# The 66 letters and their Latin forms as the manual page documents them to users, so that
# the tests check the program against that promise rather than against its own table.
MANUAL_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "man",
                           "kalvix.1.in")


def _documented_letters() -> dict:
    """The table's rows: a capital, its small letter, then their Latin forms or
    "(dropped)", separated by tabs."""
    with open(MANUAL_PAGE, encoding="utf-8") as page:
        rows = re.findall(r"^([А-ЯЁ])\t([а-яё])\t(?:\(dropped\)|([A-Z]+)\t([a-z]+))$",
                          page.read(), re.M)
    letters = {}
    for capital, small, latin_capital, latin_small in rows:
        letters[capital], letters[small] = latin_capital, latin_small
    return letters


LATIN = _documented_letters()
assert len(LATIN) == 66, "the manual page's table holds %d letters" % len(LATIN)

# Russian words for generated trees; no dictionary needed.
WORDS = [
    "Прочьти", "файл", "Папка", "документ", "отчёт", "Фото", "музыка", "песня",
    "Ёлка", "ёжик", "Щука", "жёлтый", "объект", "подъезд", "Съешь", "мать", "мат",
    "Юла", "яблоко", "Чай", "шкаф", "цирк", "хлеб", "Эхо", "игра", "йод", "книга",
    "лето", "зима", "весна", "осень", "дом", "Москва", "река", "небо", "письмо",
]


def to_latin(name: str) -> str:
    return "".join(LATIN.get(c, c) for c in name)


def has_cyrillic(name: str) -> bool:
    return any(c in LATIN for c in name)


@functools.lru_cache(maxsize=None)
def latin_bytes(name: bytes) -> bytes:
    """The Latin form of a valid UTF-8 name given as bytes."""
    return to_latin(name.decode()).encode()


def has_cyrillic_bytes(name: bytes) -> bool:
    try:
        return has_cyrillic(name.decode())
    except UnicodeDecodeError:
        return has_cyrillic(name.decode(errors="replace"))


def fail(message: str) -> None:
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition: bool, message: str) -> None:
    if not condition:
        fail(message)


def kalvix_path() -> str:
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        fail("usage: %s PATH-TO-KALVIX [...]" % sys.argv[0])
    return os.path.abspath(sys.argv[1])


def scratch_dir(prefix: str) -> str:
    """A fresh temporary folder, on tmpfs when the machine has one."""
    base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    return tempfile.mkdtemp(prefix="kalvix-" + prefix + "-", dir=base)


def remove_tree(path) -> None:
    # rm, unlike shutil, does not recurse on the stack: trees here go 1,000 levels deep.
    subprocess.run(["rm", "-rf", "--", path], check=False)


DIR = None  # the value that marks a directory in a snapshot


def run_mode(kalvix: str, modes: dict, prepare=None, usage_tail: str = "") -> None:
    """Runs the mode that argv[2] names, as modes[mode](kalvix, scratch), in a scratch
    folder removed afterwards; prepare(mode), when given, runs first (checks, a private
    mount namespace)."""
    if len(sys.argv) < 3 or sys.argv[2] not in modes:
        fail("usage: %s KALVIX %s%s" % (sys.argv[0], "|".join(modes), usage_tail))
    mode = sys.argv[2]
    if prepare is not None:
        prepare(mode)
    scratch = scratch_dir(mode)
    try:
        modes[mode](kalvix, scratch)
    finally:
        remove_tree(scratch)
    print("PASS")


def snapshot(root, linked=None) -> dict:
    """Every entry below root: relative bytes path -> content (files), target (links,
    as ("link", target)) or DIR. Links are not followed. Files with more than one
    name are added to the list `linked` when one is given. Works by changing into each
    directory, so paths longer than the system's limit are read too."""
    result = {}
    saved = os.open(".", os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.chdir(root)
        _snapshot_here(b"", result, linked)
    finally:
        os.fchdir(saved)
        os.close(saved)
    return result


def fold_case(name: bytes) -> bytes:
    """The name with letter case ignored, as Windows compares names: each character by
    its upper case where that is one character (Python knows no simple mapping of its
    own; this is it for every name the tests make)."""
    text = name.decode(errors="surrogateescape")
    upper = text.upper()
    if len(upper) == len(text):  # no character grew, so each took its own upper case
        return upper.encode(errors="surrogateescape")
    folded = "".join(c.upper() if len(c.upper()) == 1 else c for c in text)
    return folded.encode(errors="surrogateescape")


def check_nothing_left_to_rename(entries, what: str) -> None:
    """No name among `entries` (paths as snapshot gives them) holds a Russian letter
    unless its Latin name is taken in the same directory, in some letter case."""
    siblings = {}
    for path in entries:
        parent, _, name = path.rpartition(b"/")
        siblings.setdefault(parent, set()).add(name)
    for parent, names in siblings.items():
        folded = {fold_case(name) for name in names}
        for name in names:
            check(not has_cyrillic_bytes(name) or fold_case(latin_bytes(name)) in folded,
                  "%s: %r/%r kept its Russian name, %r is free" %
                  (what, parent, name, latin_bytes(name)))


def _snapshot_here(prefix: bytes, result: dict, linked) -> None:
    with os.scandir(b".") as it:
        entries = list(it)
    for entry in entries:
        path = prefix + entry.name
        if entry.is_symlink():
            result[path] = ("link", os.readlink(entry.name))
        elif entry.is_dir(follow_symlinks=False):
            result[path] = DIR
            os.chdir(entry.name)
            _snapshot_here(path + b"/", result, linked)
            os.chdir(b"..")
        else:
            with open(entry.name, "rb") as f:
                result[path] = f.read()
                if linked is not None and os.fstat(f.fileno()).st_nlink > 1:
                    linked.append(path)


def build(root, entries: dict) -> None:
    """Creates a snapshot's entries below root, parents first, by changing into each
    directory, so that paths longer than the system's limit can be built too."""
    saved = os.open(".", os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.chdir(root)
        here = []
        for path in sorted(entries, key=lambda p: p.split(b"/")):
            *parents, name = path.split(b"/")
            common = 0
            while common < min(len(here), len(parents)) and here[common] == parents[common]:
                common += 1
            for _ in range(len(here) - common):
                os.chdir(b"..")
            for component in parents[common:]:
                os.chdir(component)
            here = parents
            value = entries[path]
            if value is DIR:
                os.mkdir(name)
            elif isinstance(value, tuple):
                os.symlink(value[1], name)
            else:
                with open(name, "wb") as f:
                    f.write(value)
    finally:
        os.fchdir(saved)
        os.close(saved)


class Run:
    def __init__(self, returncode, stdout, stderr, maxrss_kib, seconds):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.maxrss_kib = maxrss_kib
        self.seconds = seconds

    def describe(self) -> str:
        return "exit %s, stderr %r" % (self.returncode, self.stderr[-2000:])


def jobs_args() -> list:
    """`--jobs N` when KALVIX_JOBS=N asks for the walk on N threads; the default otherwise."""
    jobs = os.environ.get("KALVIX_JOBS")
    return ["--jobs", jobs] if jobs else []


def run_kalvix(kalvix, args, timeout=300, cwd=None, env=None, measure=False) -> Run:
    """Runs the executable to its end. With `measure`, GNU time reports its peak memory:
    a child forked from this Python process would count the parent's memory as its own
    (Linux keeps the high-water mark across exec)."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile() as peak:
        command = [kalvix, *args]
        if measure:
            command = ["/usr/bin/time", "--quiet", "-f", "%M", "-o", peak.name, *command]
        process = subprocess.Popen(command, stdout=out, stderr=err, cwd=cwd, env=env)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            fail("kalvix %r did not end within %d s" % (args, timeout))
        seconds = time.monotonic() - start
        out.seek(0)
        err.seek(0)
        maxrss = int(peak.read() or 0) if measure else 0
        return Run(process.returncode, out.read(), err.read(), maxrss, seconds)


# The one line an input/output error leaves on standard error.
ERROR_TEXTS = [
    "File not found", "Invalid filename", "Too many open files", "File access denied",
    r"I/O error \d+(?: \([^)\n]+\))?",  # on Linux with the system's words, when a code has one
]
ERROR_LINE = re.compile(rb"^kalvix: (.+): (" + "|".join(ERROR_TEXTS).encode() + rb")\.\n\Z",
                        re.DOTALL)

# A line for a name passed over: one that kept its Russian letters, or a directory that
# could not be listed.
PASSED_OVER_LINE = re.compile(rb"^kalvix: (.+): not (renamed|listed): ([^\n]+)$")


def check_complete_run(result: "Run", what: str) -> None:
    """A run that went to its end: exit 0 and silent, or exit 3 with only lines for
    names passed over."""
    if result.returncode == 0:
        check(not result.stderr, "%s: a complete run wrote %r" % (what, result.stderr[-300:]))
        return
    check(result.returncode == 3, "%s: %s" % (what, result.describe()))
    lines = result.stderr.splitlines()
    check(bool(lines) and all(PASSED_OVER_LINE.match(line) for line in lines),
          "%s: exit 3 with %r" % (what, result.stderr[-300:]))


def headless_env(**extra) -> dict:
    """The environment for a command-line run: no display, so that an error never opens
    the window and waits for its box to be closed."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(extra)
    return env


def build_chain(root, directory: bytes, depth: int, leaf: bytes, content: bytes) -> None:
    """`depth` directories named `directory`, each inside the one before, below root, and
    a file `leaf` in the deepest. Changes into each level, so the path may pass the
    system's limit, and keeps no path: a chain 5,000 levels deep costs nothing."""
    saved = os.open(".", os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.chdir(root)
        for _ in range(depth):
            os.mkdir(directory)
            os.chdir(directory)
        with open(leaf, "wb") as f:
            f.write(content)
    finally:
        os.fchdir(saved)
        os.close(saved)


def snapshot_chain(root) -> list:
    """The levels of a tree in which no directory holds more than one subdirectory: for
    each level from root down, its entries as name -> value (as in snapshot). Fails when
    a level holds two directories."""
    levels = []
    saved = os.open(".", os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.chdir(root)
        while True:
            level, below = {}, []
            with os.scandir(b".") as it:
                for entry in it:
                    if entry.is_symlink():
                        level[entry.name] = ("link", os.readlink(entry.name))
                    elif entry.is_dir(follow_symlinks=False):
                        level[entry.name] = DIR
                        below.append(entry.name)
                    else:
                        with open(entry.name, "rb") as f:
                            level[entry.name] = f.read()
            levels.append(level)
            check(len(below) <= 1, "level %d holds %d directories: %r" %
                  (len(levels) - 1, len(below), below))
            if not below:
                return levels
            os.chdir(below[0])
    finally:
        os.fchdir(saved)
        os.close(saved)


def readable(value):
    """Snapshots, names and output lines with their bytes shown as text, for messages:
    a Russian name reads as itself, not as escaped UTF-8."""
    if isinstance(value, bytes):
        return value.decode(errors="backslashreplace")
    if isinstance(value, dict):
        return {readable(k): readable(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return type(value)(readable(v) for v in value)
    return value


def preload_env(library: str, **extra) -> dict:
    """headless_env with `library` preloaded. A sanitized executable wants its runtime
    first among the libraries and would refuse to start."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    return headless_env(LD_PRELOAD=library,
                        ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0",
                        **extra)
