#!/usr/bin/env bash
# The Debian packages that debian_build.sh made with dpkg-buildpackage: kalvix and
# kalvix-window hold what they should and install on this machine with apt-get; the
# installed command renames a tree and prints its help, the autopkgtest tests of
# debian/tests pass on them, the desktop entry and the metainfo validate, and both
# packages are removed again, also when a check fails, so that the machine is left as found.
# Usage: package_test.sh OUT_DIR SOURCE_DIR
set -euo pipefail
out=$(realpath "$1")
source_dir=$(realpath "$2")

# All installed by scripts/deps.sh; a missing one is a broken setup, not a reason to pass.
for tool in apt-get dpkg-deb dpkg-query dpkg-parsechangelog desktop-file-validate appstreamcli \
    readelf man; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done
packages=(kalvix kalvix-window)
# The desktop's id: the names of the desktop entry and of the metainfo.
app_id=$(sed -n 's/^set(KALVIX_APP_ID \([^)]*\))$/\1/p' "$source_dir/CMakeLists.txt")
[[ -n $app_id ]] || { echo "FAIL: CMakeLists.txt sets no KALVIX_APP_ID" >&2; exit 1; }
installed() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qx installed; }
for package in "${packages[@]}"; do
    if installed "$package"; then
        echo "FAIL: $package is installed already; this test would remove it" >&2
        exit 1
    fi
done

work=$(mktemp -d)
we_installed=false
cleanup() {
    if $we_installed; then
        apt-get purge -y -q -o DPkg::Lock::Timeout=300 "${packages[@]}" >"$work/purge.log" 2>&1 ||
            { echo "FAIL: the packages could not be removed" >&2; cat "$work/purge.log" >&2; }
    fi
    rm -rf "$work"
}
trap cleanup EXIT

status=0
fail() { echo "FAIL: $*" >&2; status=1; }

version=$(sed -n 's/^project(kalvix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
architecture=$(dpkg --print-architecture)
kalvix_deb=$out/first/kalvix_${version}_$architecture.deb
window_deb=$out/first/kalvix-window_${version}_$architecture.deb
for deb in "$kalvix_deb" "$window_deb"; do
    [[ -f $deb ]] || { echo "FAIL: no $(basename "$deb") was made" >&2; ls "$out/first" >&2; exit 1; }
done

# What each package holds and needs.
field() { dpkg-deb -f "$1" "$2"; }
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
kalvix_depends=$(field "$kalvix_deb" Depends)
window_depends=$(field "$window_deb" Depends)
[[ $kalvix_depends == *libc6* ]] || fail "kalvix depends on no libc6: $kalvix_depends"
[[ $kalvix_depends != *qt* ]] || fail "kalvix depends on Qt: $kalvix_depends"
[[ $(field "$kalvix_deb" Multi-Arch) == foreign ]] || fail "kalvix is not Multi-Arch: foreign"
# The C++ runtime is the system's, which its security updates reach (debian/rules).
[[ $kalvix_depends == *libstdc++6* ]] || fail "kalvix does not depend on libstdc++6: $kalvix_depends"
[[ $window_depends == *"kalvix (= $version)"* ]] || fail "kalvix-window needs no kalvix $version: $window_depends"
for needed in qt6-qpa-plugins libqt6widgets6; do
    [[ $window_depends == *"$needed"* ]] || fail "kalvix-window does not depend on $needed: $window_depends"
done
for deb in "$kalvix_deb" "$window_deb"; do
    description=$(field "$deb" Description)
    (($(wc -l <<<"$description") >= 4)) || fail "$(basename "$deb") has no extended description"
    [[ $(field "$deb" Version) == "$version" ]] || fail "$(basename "$deb") is not version $version"
done
expect_files() {
    local deb=$1 listing
    shift
    listing=$(contents "$deb")
    for file in "$@"; do
        grep -qxF "$file" <<<"$listing" || fail "$(basename "$deb") lacks $file"
    done
}
expect_files "$kalvix_deb" /usr/bin/kalvix /usr/share/man/man1/kalvix.1.gz \
    /usr/share/man/ru/man1/kalvix.1.gz /usr/share/bash-completion/completions/kalvix \
    /usr/share/locale/ru/LC_MESSAGES/kalvix.mo \
    /usr/share/doc/kalvix/copyright /usr/share/doc/kalvix/changelog.gz \
    /usr/share/doc/kalvix/README.md.gz
module=$(contents "$window_deb" | grep '/kalvix/kalvix-window\.so$' || true)
[[ $module == /usr/lib/*/kalvix-window.so ]] || fail "kalvix-window holds no window module: $module"
expect_files "$window_deb" /usr/share/applications/$app_id.desktop \
    /usr/share/icons/hicolor/scalable/apps/kalvix.svg /usr/share/metainfo/$app_id.metainfo.xml \
    /usr/share/doc/kalvix-window/copyright /usr/share/doc/kalvix-window/changelog.gz
# Debian's hardened flags in every compile and link of the build (dh builds verbosely):
# the fortified functions and the stack protector, which readelf cannot see where the
# compiler found nothing to fortify, and immediate binding.
compiles=$(grep -E '/usr/bin/c\+\+ .* -o CMakeFiles/[^ ]+\.o -c ' "$out/first.log" || true)
(($(wc -l <<<"$compiles") >= 20)) || fail "the build log shows only $(wc -l <<<"$compiles") compiles"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Werror=format-security; do
    unhardened=$(grep -cvF -- "$flag" <<<"$compiles" || true)
    ((unhardened == 0)) || fail "$unhardened compiles without $flag"
done
links=$(grep -E '/usr/bin/c\+\+ .* -o \.\./[^ ]*kalvix(-window\.so)? ' "$out/first.log" || true)
(($(wc -l <<<"$links") == 2)) || fail "the build log shows $(wc -l <<<"$links") links of the program and module"
unbound=$(grep -cvF -- "-Wl,-z,relro -Wl,-z,now" <<<"$links" || true)
((unbound == 0)) || fail "$unbound links without -z relro -z now"
# No maintainer script runs ldconfig: the window module is private, off the loader's path.
for deb in "$kalvix_deb" "$window_deb"; do
    mkdir -p "$work/control"
    dpkg-deb -e "$deb" "$work/control/$(basename "$deb")"
done
! grep -rl ldconfig "$work/control" >/dev/null || fail "a maintainer script runs ldconfig: $(grep -rl ldconfig "$work/control")"
# The version the changelog and the metainfo name last is the packages' version.
changelog_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[[ $changelog_version == "$version" ]] || fail "the changelog's last version is $changelog_version"
metainfo_version=$(grep -o -m1 '<release version="[^"]*"' "$source_dir/data/$app_id.metainfo.xml")
[[ $metainfo_version == "<release version=\"$version\"" ]] || fail "the metainfo's last release: $metainfo_version"
# The copyright file's licence is LICENSE's text.
licence=$(tac "$source_dir/debian/copyright" | sed '/^License: Expat$/q' | tac |
    tail -n +2 | sed 's/^ //; s/^\.$//')
[[ $licence == "$(tail -n +5 "$source_dir/LICENSE")" ]] ||
    fail "debian/copyright does not hold the licence of LICENSE"

# apt-get may install the packages only: what they depend on is installed by scripts/deps.sh
# already, so that removing them leaves the machine as it was.
plan=$(apt-get install -s -q -o Debug::NoLocking=1 "$kalvix_deb" "$window_deb" 2>&1) ||
    { echo "$plan" >&2; echo "FAIL: apt-get cannot install the packages" >&2; exit 1; }
other=$(grep '^Inst ' <<<"$plan" | awk '{print $2}' | grep -vxE 'kalvix|kalvix-window' || true)
[[ -z $other ]] || { echo "FAIL: installing would bring in: $other" >&2; exit 1; }

we_installed=true
apt-get install -y -q -o DPkg::Lock::Timeout=300 "$kalvix_deb" "$window_deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: apt-get install" >&2; exit 1; }

[[ $(command -v kalvix) == /usr/bin/kalvix ]] || fail "kalvix is not /usr/bin/kalvix but $(command -v kalvix)"
for binary in /usr/bin/kalvix "$module"; do
    sections=$(readelf -SW "$binary")
    grep -qE '\.(symtab|debug_info|comment)\b' <<<"$sections" && fail "$binary is not stripped"
    # Debian's hardening: position-independent, read-only relocations bound at start.
    dynamic=$(readelf -d "$binary")
    grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$binary is not bound now"
    segments=$(readelf -lW "$binary")
    grep -q GNU_RELRO <<<"$segments" || fail "$binary has no RELRO segment"
    symbols=$(readelf -W --dyn-syms "$binary")
    grep -q __stack_chk_fail <<<"$symbols" || fail "$binary has no stack protector"
done
[[ $(readelf -h /usr/bin/kalvix | awk '/Type:/ {print $2}') == DYN ]] || fail "/usr/bin/kalvix is no PIE"
tree=$work/tree
mkdir -p "$tree/Папка"
touch "$tree/Ель.txt" "$tree/Папка/Ёж"
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/kalvix r o "$tree") ||
    fail "kalvix r o exits with $?"
listing=$(cd "$tree" && find . | sort | tr '\n' ' ')
[[ $listing == ". ./El.txt ./Papka ./Papka/YOzh " ]] || fail "kalvix r o made: $listing"
# Started without arguments, the program loads its window from kalvix-window, which finds
# no display here and says so.
window=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE LC_ALL=C.UTF-8 /usr/bin/kalvix 2>&1) && fail "kalvix without a display exits with 0"
[[ $window == "kalvix: cannot open the window: no display" ]] || fail "kalvix without arguments: $window"
help=$(LANGUAGE= LC_ALL=C.UTF-8 /usr/bin/kalvix --help) || fail "kalvix --help exits with $?"
[[ $help == "Usage: kalvix "* ]] || fail "kalvix --help prints: ${help:0:80}"
# The installed program finds its Russian catalogue.
help=$(LANGUAGE= LC_ALL=ru_RU.UTF-8 /usr/bin/kalvix --help) || fail "kalvix --help in Russian exits with $?"
[[ $help == "Использование: kalvix "* ]] || fail "kalvix --help under ru_RU.UTF-8 prints: ${help:0:80}"
manual=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings kalvix 2>&1 >/dev/null) ||
    fail "man kalvix exits with $?"
[[ -z $manual ]] || fail "man kalvix warns: $manual"
LANG=C.UTF-8 MANWIDTH=80 man kalvix 2>/dev/null | grep -q '^SEE ALSO' || fail "man kalvix shows no page"
# Under a Russian locale man finds the Russian page.
manual=$(LC_ALL=ru_RU.UTF-8 MANWIDTH=80 man --warnings kalvix 2>&1 >/dev/null) ||
    fail "man kalvix in Russian exits with $?"
[[ -z $manual ]] || fail "man kalvix in Russian warns: $manual"
LC_ALL=ru_RU.UTF-8 MANWIDTH=80 man kalvix 2>/dev/null | grep -q '^СМОТРИТЕ ТАКЖЕ' ||
    fail "man kalvix under ru_RU.UTF-8 shows no Russian page"
# The autopkgtest tests, as autopkgtest runs them: from the source tree, each with its
# own temporary directory.
tests=$(sed -n 's/^Tests: *//p' "$source_dir/debian/tests/control" | tr ', ' '\n\n' | sed '/^$/d')
[[ -n $tests ]] || fail "debian/tests/control names no test"
for test in $tests; do
    mkdir "$work/autopkgtest-$test"
    (cd "$source_dir" && AUTOPKGTEST_TMP=$work/autopkgtest-$test "debian/tests/$test") \
        >"$work/$test.log" 2>&1 || { cat "$work/$test.log" >&2; fail "autopkgtest $test"; }
done
desktop-file-validate /usr/share/applications/$app_id.desktop || fail "the desktop entry does not validate"
# Every note of the validator, to the pedantic ones, fails; there is no override.
metainfo=$(appstreamcli validate --pedantic --no-net "/usr/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
    fail "the metainfo does not validate: $metainfo"
grep -qE '^[EWIP]: ' <<<"$metainfo" && fail "the validator notes: $metainfo"
grep -qF "<id>$app_id</id>" "/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo's id is not $app_id"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
    /usr/share/metainfo/$app_id.metainfo.xml || fail "the metainfo does not launch $app_id.desktop"

# Removed, nothing of them is left.
we_installed=false
apt-get purge -y -q -o DPkg::Lock::Timeout=300 "${packages[@]}" >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; fail "apt-get purge"; }
for package in "${packages[@]}"; do
    installed "$package" && fail "$package is still installed"
done
for file in /usr/bin/kalvix /usr/share/man/man1/kalvix.1.gz /usr/share/man/ru/man1/kalvix.1.gz \
    /usr/share/bash-completion/completions/kalvix /usr/share/applications/$app_id.desktop \
    /usr/share/metainfo/$app_id.metainfo.xml; do
    [[ ! -e $file ]] || fail "$file is left after the removal"
done
exit $status
