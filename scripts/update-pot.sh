#!/usr/bin/env bash
# Extracts the messages of the sources (the texts given to Tr and TrLater) into
# po/kalvix.pot. With --check, writes nothing and fails when the committed po/kalvix.pot is
# not what the sources give (its creation date aside).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v xgettext >/dev/null || { echo "FAIL: missing tool: xgettext" >&2; exit 1; }

extract() {
    local list
    list=$(mktemp)
    find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$list"
    # --keyword= first: none of xgettext's own keywords (gettext, _...), only ours.
    xgettext --files-from="$list" --from-code=UTF-8 --language=C++ --keyword= \
        --keyword=Tr --keyword=TrLater --add-comments=TRANSLATORS: --add-location=file \
        --package-name=kalvix --msgid-bugs-address=https://github.com/kalvix/kalvix-renamer/issues \
        --output="$1"
    rm -f "$list"
}

fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
extract "$fresh"
case ${1:-} in
    "")
        # Only a change of the messages makes a new template: a new date alone is none.
        if ! diff -q -I '^"POT-Creation-Date: ' po/kalvix.pot "$fresh" >/dev/null 2>&1; then
            cp "$fresh" po/kalvix.pot
        fi
        ;;
    --check)
        if ! diff -u -I '^"POT-Creation-Date: ' po/kalvix.pot "$fresh"; then
            echo "FAIL: po/kalvix.pot is not what the sources give: run scripts/update-pot.sh" >&2
            exit 1
        fi
        ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac
