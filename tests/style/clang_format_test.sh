#!/usr/bin/env bash
# Fails, naming the files and showing the difference, when a C++ source under src/, tests/,
# bench/ or fuzz/ is not as clang-format writes it. Usage: clang_format_test.sh SOURCE_DIR
# Debian's clang-format 14: another version lays some lines out differently. Files made by
# the build (ProgramVersion.h.in's output) live in the build directory, never here.
set -euo pipefail
cd "${1:?the source directory}"
format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" >/dev/null || { echo "$format is missing (scripts/deps.sh)" >&2; exit 1; }
[[ -f .clang-format ]] || { echo "no .clang-format in $PWD" >&2; exit 1; }

mapfile -d '' files < <(find src tests bench fuzz -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
((${#files[@]})) || { echo "no C++ sources found under $PWD" >&2; exit 1; }

drifted=0
for file in "${files[@]}"; do
    if ! "$format" --style=file "$file" | diff -u --label "$file" --label "$file (clang-format)" \
        "$file" -; then
        drifted=$((drifted + 1))
    fi
done
if ((drifted)); then
    echo "$drifted of ${#files[@]} files differ from $format's output: run $format -i on them" >&2
    exit 1
fi
echo "${#files[@]} files as $format writes them"
