#!/usr/bin/env python3
"""A man page renders without a warning and tells what the program does: its options and
exit statuses are those of --help, its version that of --version, each row of its
transliteration table is what the program makes of the letters, its ENVIRONMENT names the
variables that change the program, its NOTES the warnings a user needs before a run, and
its SEE ALSO the program's peers. The Russian page is checked the same way, by the names
of its sections.

Usage: man_page_test.py MAN_PAGE KALVIX [LANGUAGE]     (LANGUAGE: en, the default, or ru)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

page, kalvix = sys.argv[1:3]
language = sys.argv[3] if len(sys.argv) > 3 else "en"
# Each language's names of the sections, and its word in the table for a dropped letter.
LANGUAGES = {
    "en": {
        "sections": {name: name for name in (
            "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT",
            "NOTES", "EXAMPLES", "SEE ALSO")},
        "dropped": "(dropped)",
    },
    "ru": {
        "sections": {
            "NAME": "ИМЯ", "SYNOPSIS": "ОБЗОР", "DESCRIPTION": "ОПИСАНИЕ",
            "OPTIONS": "ПАРАМЕТРЫ", "EXIT STATUS": "КОД ВЫХОДА", "ENVIRONMENT": "ОКРУЖЕНИЕ",
            "NOTES": "ЗАМЕЧАНИЯ", "EXAMPLES": "ПРИМЕРЫ", "SEE ALSO": "СМОТРИТЕ ТАКЖЕ",
        },
        "dropped": "(опускается)",
    },
}
if language not in LANGUAGES:
    sys.exit(f"FAIL: no language {language}")
names = LANGUAGES[language]["sections"]
dropped = LANGUAGES[language]["dropped"]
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
heading = r"[A-ZА-ЯЁ][A-ZА-ЯЁ ]+"
for match in re.finditer(rf"^({heading})\n(.*?)(?=^{heading}\n|\Z)", text, re.M | re.S):
    sections[match.group(1)] = match.group(2)
for name in names.values():
    if name not in sections:
        fail(f"no section {name} (has {sorted(sections)})")


def section(name):
    return sections.get(names[name], "")



help_text = run([kalvix, "--help"]).stdout
options = re.findall(r"^ {2}(?:-\w, )? *(--[a-z-]*(?: [A-Z]+)?)", help_text, re.M)
if len(options) < 5:
    fail(f"--help lists only {options}")
# A tag of the list: the option alone on its line, or with its text two spaces after it.
page_options = re.findall(r"^ {7}(?:-\w, )?(--[a-z-]*(?: [A-Z]+)?)(?:$| {2,})",
                          section("OPTIONS"), re.M)
if page_options != options:
    fail(f"the page's options {page_options} are not --help's {options}")

help_statuses = re.findall(r"^ {2}(\d) {2}", help_text, re.M)
page_statuses = re.findall(r"^ {7}(\d) {2,}", section("EXIT STATUS"), re.M)
if not help_statuses or page_statuses != help_statuses:
    fail(f"the page's exit statuses {page_statuses} are not --help's {help_statuses}")

see_also = section("SEE ALSO")
for reference in ("convmv(1)", "detox(1)", "rename(1)"):
    if reference not in see_also:
        fail(f"SEE ALSO names no {reference}")

environment_section = section("ENVIRONMENT")
for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "LC_ALL", "LANG"):
    if not re.search(rf"^ {{7}}(?:.*, )?{variable}\b", environment_section, re.M):
        fail(f"ENVIRONMENT tells nothing of {variable}")
# Each note a user needs before a run, by the words that must be in it.
notes = re.sub(r"\s+", " ", section("NOTES"))
option_names = [option.split()[0] for option in options]
for option in ["--dry-run"] + [o for o in ("--journal",) if o in option_names]:
    if option not in notes:
        fail(f"NOTES do not name {option}")
if len(re.findall(r"^ {7}[•·o*] ", section("NOTES"), re.M)) < 3:
    fail("NOTES hold fewer than three points")

version = run([kalvix, "--version"]).stdout.split("\n")[0].split()[-1]
if not re.search(rf"^Kalvix Renamer {re.escape(version)} ", text, re.M):
    fail(f"the page's footer does not name version {version}")

# The transliteration table, row by row: "Ж ж ZH zh", or "Ъ ъ (dropped)".
rows = re.findall(rf"^ +([А-ЯЁ]) +([а-яё]) +(?:{re.escape(dropped)}|([A-Z]+) +([a-z]+))$", text,
                  re.M)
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
