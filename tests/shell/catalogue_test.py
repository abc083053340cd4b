#!/usr/bin/env python3
"""The messages' catalogues: po/kalvix.pot is what the sources give, and every message of it
is translated in each LANGUAGE.po, nothing fuzzy or left over, with the same fields {N} as
the English text, and each translated line of --help's texts within 79 columns.

Usage: catalogue_test.py SOURCE_DIR BUILD_DIR"""
import gettext
import os
import re
import shutil
import subprocess
import sys
import tempfile

LANGUAGES = ["ru"]


def fail(message: str) -> None:
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def statistics(po: str) -> str:
    """msgfmt's count of a catalogue, checked as msgfmt --check checks it."""
    result = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, po],
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail("msgfmt --check %s: %s" % (po, result.stderr))
    return result.stderr.strip()


def main() -> None:
    if len(sys.argv) != 3:
        fail(__doc__)
    source, build = sys.argv[1:]
    for tool in ("msgfmt", "msgmerge", "xgettext"):
        if shutil.which(tool) is None:
            fail("missing tool: " + tool)
    check = subprocess.run([os.path.join(source, "scripts", "update-pot.sh"), "--check"],
                           capture_output=True, text=True)
    if check.returncode != 0:
        fail("po/kalvix.pot is out of date:\n" + check.stdout + check.stderr)
    pot = os.path.join(source, "po", "kalvix.pot")
    with open(pot, encoding="utf-8") as f:
        count = len(re.findall(r'^msgid "', f.read(), re.M)) - 1  # the header's is no message
    for language in LANGUAGES:
        po = os.path.join(source, "po", language + ".po")
        translated = "%d translated messages." % count
        said = statistics(po)
        if said != translated:
            fail("%s: %s, where the sources have %d messages" % (po, said, count))
        # Merged with the sources' messages, nothing turns up untranslated or fuzzy.
        with tempfile.TemporaryDirectory() as work:
            merged = os.path.join(work, language + ".po")
            subprocess.run(["msgmerge", "--quiet", "--no-fuzzy-matching", "-o", merged, po, pot],
                           check=True)
            said = statistics(merged)
            if said != translated:
                fail("%s merged with po/kalvix.pot: %s" % (po, said))
        mo = os.path.join(build, "locale", language, "LC_MESSAGES", "kalvix.mo")
        with open(mo, "rb") as f:
            catalogue = gettext.GNUTranslations(f)._catalog
        for english, translation in catalogue.items():
            if not english:
                continue
            fields = sorted(re.findall(r"\{\d\}", english))
            if sorted(re.findall(r"\{\d\}", translation)) != fields:
                fail("%s: the fields of %r are not those of %r" % (language, translation, english))
            if english.endswith("\n") != translation.endswith("\n"):
                fail("%s: %r and %r end differently" % (language, english, translation))
            for line in translation.splitlines():
                # {0} of the texts of several lines is the program's name, "kalvix".
                if "\n" in english and len(line.replace("{0}", "kalvix")) > 79:
                    fail("%s: a line of %d columns: %r" % (language, len(line), line))
        print("%s: %s" % (language, translated))


main()
