#!/usr/bin/env python3
"""Hostile names through the real executable: one table of cases, each a tree before
the run, the tree (or the trees, when the file system's order decides) after it, and
the names the run must report as kept; it exits 3 when there are any, else 0.

usage: hostile_names.py KALVIX"""

import os
from dataclasses import dataclass
from typing import Optional, Union

import harness
from harness import DIR, check


def link(target: str):
    return ("link", target.encode())


def entries(*pairs) -> dict:
    """A snapshot from (path, value) pairs; str paths are UTF-8."""
    return {(p.encode() if isinstance(p, str) else p): v for p, v in pairs}


PATH_MAX = os.pathconf("/", "PC_PATH_MAX")  # 4096 on Linux, the terminating NUL included
LONG_RUSSIAN = "д" * 100  # 200 bytes; its Latin name is 100
CHAIN_LEVELS = 45  # 9,000 bytes of path: every level past the 20th is beyond PATH_MAX


def chain(name: str, levels: int, bottom: str) -> list:
    return [("/".join([name] * level), DIR) for level in range(1, levels + 1)] + \
        [("/".join([name] * levels + [bottom]), b"bottom")]


@dataclass
class Case:
    label: str
    before: dict
    # The tree after the run, or a list of (tree, names not renamed) when the file
    # system's order decides which of them it is.
    after: Union[dict, list]
    args: tuple = ("r", "o")  # the directory argument is appended
    directory: Optional[str] = None  # a path relative to the case's folder, run from there
    not_renamed: tuple = ()  # the names, relative to the case's folder, that keep their name

    @property
    def outcomes(self) -> list:
        if isinstance(self.after, list):
            return [(tree, tuple(kept)) for tree, kept in self.after]
        return [(self.after, self.not_renamed)]


def taken(*names: str) -> tuple:
    return names


MANY = 100_000
DEEP = 1_000

# Every case runs `kalvix ARGS DIR` over a folder of its own that holds `before`.
CASES = [
    Case("newline in a name",
         entries(("но\nвый", b"1"), ("a\nb", b"2")),
         entries(("no\nviiy", b"1"), ("a\nb", b"2"))),
    Case("tab in a name",
         entries(("а\tб.txt", b"1"), ("\t", b"2")),
         entries(("a\tb.txt", b"1"), ("\t", b"2"))),
    Case("leading dash",
         entries(("-r.txt", b"1"), ("-о", b"2"), ("-д", DIR), ("-д/-ф", b"3"), ("--", b"4")),
         entries(("-r.txt", b"1"), ("-o", b"2"), ("-d", DIR), ("-d/-f", b"3"), ("--", b"4"))),
    Case("leading dash in the directory argument, given relative",
         entries(("-к", DIR), ("-к/ф", b"1")),
         entries(("-к", DIR), ("-к/f", b"1")),
         directory="-к"),
    Case("backslashes",
         entries(("а\\б", b"1"), ("\\", b"2"), ("\\д\\", DIR), ("\\д\\/ф\\", b"3")),
         entries(("a\\b", b"1"), ("\\", b"2"), ("\\d\\", DIR), ("\\d\\/f\\", b"3"))),
    Case("quotes, spaces and shell signs",
         entries(('"файл" с $(x) *', b"1"), ("'я'", b"2")),
         entries(('"faiyl" s $(x) *', b"1"), ("'ya'", b"2"))),
    Case("invalid UTF-8 passes through, letters around it are renamed",
         entries((b"\xff\xfe\xd0\xb4", b"1"), (b"\xd0", b"2"), (b"\xd0\xd0\xb4", b"3"),
                 (b"\xcf\xf0\xe8", b"4"), (b"\xd0\xb4\xd0", b"5"), (b"\xd1\x8c\xbf", b"6"),
                 (b"\xc0\xaf\xd1\x8f", b"7")),
         entries((b"\xff\xfed", b"1"), (b"\xd0", b"2"), (b"\xd0d", b"3"),
                 (b"\xcf\xf0\xe8", b"4"), (b"d\xd0", b"5"), (b"\xbf", b"6"),
                 (b"\xc0\xafya", b"7"))),
    # A stray lead byte, a dropped soft sign and a stray continuation byte join into a
    # new letter (D0 BF, "п"): the name gets a Russian letter that only a second run
    # renames. Nothing is lost; kept here so that a change of this is noticed.
    Case("invalid UTF-8 that joins into a letter once a sign is dropped",
         entries((b"x\xd0\xd1\x8c\xbfy", b"1")),
         entries((b"x\xd0\xbfy", b"1"))),
    Case("decomposed letters",
         entries(("и\u0306од", b"1"), ("е\u0308ж", b"2"), ("Е\u0308", b"3")),
         entries(("iyod", b"1"), ("yozh", b"2"), ("YO", b"3"))),
    Case("names of 255 bytes",
         entries(("д" * 127 + "x", b"1"), ("щ" * 127 + "a", b"2"), ("a" * 255, b"3"),
                 ("ж" * 127 + "z", DIR), ("ж" * 127 + "z/" + "ю" * 127 + "!", b"4")),
         entries(("d" * 127 + "x", b"1"), ("sc" * 127 + "a", b"2"), ("a" * 255, b"3"),
                 ("zh" * 127 + "z", DIR), ("zh" * 127 + "z/" + "yu" * 127 + "!", b"4"))),
    Case("names whose Latin name is empty are kept, a directory of them entered",
         entries(("Ъ", b"1"), ("ЪЬ", b"2"), ("ъ", DIR), ("ъ/ф", b"3")),
         entries(("Ъ", b"1"), ("ЪЬ", b"2"), ("ъ", DIR), ("ъ/f", b"3"))),
    Case('names whose Latin name is "." or ".." are kept',
         entries(("ь.", b"1"), ("Ъ..", b"2"), ("ь.ъ.", b"3"), ("Ь.", DIR), ("Ь./ф", b"4"),
                 ("ъ..", DIR), ("ъ../ф", b"5")),
         entries(("ь.", b"1"), ("Ъ..", b"2"), ("ь.ъ.", b"3"), ("Ь.", DIR), ("Ь./f", b"4"),
                 ("ъ..", DIR), ("ъ../f", b"5"))),
    Case("a directory renamed to a dot name is not entered",
         entries((".Папка", DIR), (".Папка/ф", b"1"), ("Ь.d", DIR), ("Ь.d/ф", b"2")),
         entries((".Papka", DIR), (".Papka/ф", b"1"), (".d", DIR), (".d/ф", b"2"))),
    Case("Latin name taken by a file: both kept, contents untouched",
         entries(("Мат", b"russian"), ("Mat", b"latin"), ("Папка", DIR), ("Папка/ф", b"1"),
                 ("Papka", b"file")),
         entries(("Мат", b"russian"), ("Mat", b"latin"), ("Папка", DIR), ("Папка/f", b"1"),
                 ("Papka", b"file")),
         not_renamed=taken("Мат", "Папка")),
    Case("Latin name taken by a directory: both kept, both entered",
         entries(("Мат", b"russian"), ("Mat", DIR), ("Mat/я", b"1"), ("Папка", DIR),
                 ("Папка/ф", b"2"), ("Papka", DIR), ("Papka/ф", b"3")),
         entries(("Мат", b"russian"), ("Mat", DIR), ("Mat/ya", b"1"), ("Папка", DIR),
                 ("Папка/f", b"2"), ("Papka", DIR), ("Papka/f", b"3")),
         not_renamed=taken("Мат", "Папка")),
    Case("two Russian names with one Latin name: the first listed gets it",
         entries(("Мать", b"1"), ("Мат", b"2")),
         [(entries(("Mat", b"1"), ("Мат", b"2")), taken("Мат")),
          (entries(("Мать", b"1"), ("Mat", b"2")), taken("Мать"))]),
    Case("Latin names that differ only in letter case: the first listed gets its name",
         entries(("Мат", b"1"), ("МАТ", b"2"), ("мат", b"3"), ("Ёж", b"4"), ("Yozh", b"5")),
         [(entries(("Mat", b"1"), ("МАТ", b"2"), ("мат", b"3"), ("Ёж", b"4"), ("Yozh", b"5")),
           taken("МАТ", "мат", "Ёж")),
          (entries(("Мат", b"1"), ("MAT", b"2"), ("мат", b"3"), ("Ёж", b"4"), ("Yozh", b"5")),
           taken("Мат", "мат", "Ёж")),
          (entries(("Мат", b"1"), ("МАТ", b"2"), ("mat", b"3"), ("Ёж", b"4"), ("Yozh", b"5")),
           taken("Мат", "МАТ", "Ёж"))]),
    Case("symbolic links are renamed, never followed or entered",
         entries(("цель", DIR), ("цель/ф", b"1"), ("ссылка", link("цель")),
                 ("петля", link("петля")), ("вовне", link("/")), ("мимо", link("нет"))),
         entries(("tsel", DIR), ("tsel/f", b"1"), ("ssilka", link("цель")),
                 ("petlya", link("петля")), ("vovne", link("/")), ("mimo", link("нет")))),
    Case("only the files directly in the directory with -r -o",
         entries(("ф", b"1"), ("д", DIR), ("д/ф", b"2")),
         entries(("f", b"1"), ("д", DIR), ("д/ф", b"2")),
         args=("-r", "-o")),
    Case("a directory of %d entries" % MANY,
         {("ф%d" % i).encode(): b"" for i in range(MANY)},
         {("f%d" % i).encode(): b"" for i in range(MANY)}),
    Case("a tree %d levels deep" % DEEP,
         entries(*((("д/" * i)[:-1], DIR) for i in range(1, DEEP + 1)),
                 ("д/" * DEEP + "файл", b"bottom")),
         entries(*((("d/" * i)[:-1], DIR) for i in range(1, DEEP + 1)),
                 ("d/" * DEEP + "faiyl", b"bottom"))),
    Case("a chain whose absolute path passes PATH_MAX is walked to its end",
         entries(*chain(LONG_RUSSIAN, CHAIN_LEVELS, "файл")),
         entries(*chain(harness.to_latin(LONG_RUSSIAN), CHAIN_LEVELS, "faiyl"))),
]


def show_difference(got: dict, wanted: dict) -> str:
    missing = sorted(set(wanted) - set(got))[:5]
    extra = sorted(set(got) - set(wanted))[:5]
    changed = sorted(p for p in set(got) & set(wanted) if got[p] != wanted[p])[:5]
    return "missing %r, unexpected %r, changed %r" % (missing, extra, changed)


def main() -> None:
    kalvix = harness.kalvix_path()
    sanitized = os.environ.get("KALVIX_SANITIZED") == "1"
    scratch = harness.scratch_dir("names")
    failures = []
    memory = {}
    try:
        for number, case in enumerate(CASES, 1):
            folder = os.path.join(scratch, "%02d" % number).encode()
            os.mkdir(folder)
            harness.build(folder, case.before)
            if case.directory:
                args, cwd = [*case.args, case.directory], folder
            else:
                args, cwd = [*case.args, folder], None
            result = harness.run_kalvix(kalvix, args, cwd=cwd, measure=True)
            memory[case.label] = result.maxrss_kib
            got = harness.snapshot(folder)
            lines = sorted(result.stderr.splitlines(keepends=True))
            problems = []
            matching = [kept for tree, kept in case.outcomes if tree == got]
            if not matching:
                problems.append(show_difference(got, case.outcomes[0][0]))
            else:
                wanted = sorted(b"kalvix: %s/%s: not renamed: File exists\n" %
                                (folder, name.encode()) for name in matching[0])
                status = 3 if wanted else 0
                if result.returncode != status:
                    problems.append("%s, wanted exit %d" % (result.describe(), status))
                if lines != wanted:
                    problems.append("stderr %r, wanted %r" % (result.stderr[-300:],
                                                              b"".join(wanted)[-300:]))
            print("%-4s %2d %s (peak %d KiB)" % ("ok" if not problems else "FAIL", number,
                                                 case.label, result.maxrss_kib))
            for problem in problems:
                print("        " + problem)
                failures.append(case.label)
            harness.remove_tree(folder)
    finally:
        harness.remove_tree(scratch)

    small = memory[CASES[0].label]
    many = memory["a directory of %d entries" % MANY]
    print("cases: %d; peak memory: %d KiB over %d entries in one directory, %d KiB over two"
          % (len(CASES), many, MANY, small))
    check(not failures, "%d cases failed" % len(failures))
    # The listing of a big directory is held packed, a few bytes a name. The bound leaves
    # room for the heap the run must map for itself: a process that loads no libraries
    # beyond the C++ runtime starts with almost none.
    if not sanitized:
        check(many - small <= 10 * 1024, "the big directory cost %d KiB" % (many - small))
    print("PASS")


if __name__ == "__main__":
    main()
