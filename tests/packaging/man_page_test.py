#!/usr/bin/env python3
"""The man page renders without a warning and tells what the program does: its options and
exit statuses are those of --help, its version that of --version, and each row of its
transliteration table is what the program makes of the letters.

Usage: man_page_test.py MAN_PAGE KALVIX
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

page, kalvix = sys.argv[1:3]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


# man-db and groff are installed by scripts/deps.sh: a missing one is a broken setup.
for tool in ("man", "groff", "tbl"):
    if shutil.which(tool) is None:
        sys.exit("FAIL: missing tool: " + tool)

environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", MANWIDTH="80")
rendered = run(["man", "--warnings", "-E", "UTF-8", "-l", page], env=environment)
if rendered.returncode != 0 or rendered.stderr:
    fail(f"man --warnings: status {rendered.returncode}: {rendered.stderr.strip()}")
# Hyphens may come out as Unicode ones; the page means ASCII.
text = re.sub("[\u2010\u2212]", "-", rendered.stdout)
sections = {}
for match in re.finditer(r"^([A-Z][A-Z ]+)\n(.*?)(?=^[A-Z][A-Z ]+\n|\Z)", text, re.M | re.S):
    sections[match.group(1)] = match.group(2)
for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES",
             "SEE ALSO"):
    if name not in sections:
        fail(f"no section {name} (has {sorted(sections)})")

help_text = run([kalvix, "--help"]).stdout
options = re.findall(r"^ {2}(?:-\w, )? *(--[a-z-]*(?: [A-Z]+)?)", help_text, re.M)
if len(options) < 5:
    fail(f"--help lists only {options}")
page_options = re.findall(r"^ {7}(?:-\w, )?(--[a-z-]*(?: [A-Z]+)?)", sections.get("OPTIONS", ""),
                          re.M)
if page_options != options:
    fail(f"the page's options {page_options} are not --help's {options}")

help_statuses = re.findall(r"^ {2}(\d) {2}", help_text, re.M)
page_statuses = re.findall(r"^ {7}(\d) {2,}", sections.get("EXIT STATUS", ""), re.M)
if not help_statuses or page_statuses != help_statuses:
    fail(f"the page's exit statuses {page_statuses} are not --help's {help_statuses}")

see_also = sections.get("SEE ALSO", "")
for reference in ("detox(1)", "rename(1)"):
    if reference not in see_also:
        fail(f"SEE ALSO names no {reference}")

version = run([kalvix, "--version"]).stdout.split("\n")[0].split()[-1]
if not re.search(rf"^Kalvix Renamer {re.escape(version)} ", text, re.M):
    fail(f"the page's footer does not name version {version}")

# The transliteration table, row by row: "Ж ж ZH zh", or "Ъ ъ (dropped)".
rows = re.findall(r"^ +([А-ЯЁ]) +([а-яё]) +(?:\(dropped\)|([A-Z]+) +([a-z]+))$", text, re.M)
if sorted(upper for upper, *_ in rows) != sorted("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"):
    fail(f"the table's rows are not the 33 letters: {[upper for upper, *_ in rows]}")
with tempfile.TemporaryDirectory() as tree:
    expected = set()
    for number, (upper, lower, latin_upper, latin_lower) in enumerate(rows):
        open(os.path.join(tree, f"{number:02d}{upper}{lower}"), "w").close()
        expected.add(f"{number:02d}{latin_upper}{latin_lower}")
    result = run([kalvix, "r", "o", tree], env=dict(environment, DISPLAY="", WAYLAND_DISPLAY=""))
    if result.returncode != 0:
        fail(f"kalvix r o: status {result.returncode}: {result.stderr.strip()}")
    renamed = set(os.listdir(tree))
    if renamed != expected:
        fail(f"the table says {sorted(expected - renamed)}, kalvix made {sorted(renamed - expected)}")

sys.exit(1 if failures else 0)
