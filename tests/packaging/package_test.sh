#!/usr/bin/env bash
# The Debian packages: cpack makes kalvix and kalvix-window from the build, lintian finds
# no error in them, and they install on this machine with apt-get; the installed command
# renames a tree and prints its help, the desktop entry and the metainfo validate, and both
# packages are removed again, also when a check fails, so that the machine is left as found.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")

# All installed by scripts/deps.sh; a missing one is a broken setup, not a reason to pass.
for tool in cpack apt-get dpkg-deb dpkg-query dpkg-parsechangelog dpkg-shlibdeps lintian \
    desktop-file-validate appstreamcli readelf man; do
    command -v "$tool" >/dev/null || { echo "FAIL: missing tool: $tool" >&2; exit 1; }
done
packages=(kalvix kalvix-window)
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
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
kalvix_deb=$work/out/kalvix_${version}_amd64.deb
window_deb=$work/out/kalvix-window_${version}_amd64.deb
for deb in "$kalvix_deb" "$window_deb"; do
    [[ -f $deb ]] || { echo "FAIL: cpack made no $(basename "$deb")" >&2; ls "$work/out" >&2; exit 1; }
done

# What each package holds and needs.
field() { dpkg-deb -f "$1" "$2"; }
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
kalvix_depends=$(field "$kalvix_deb" Depends)
window_depends=$(field "$window_deb" Depends)
[[ $kalvix_depends == *libc6* ]] || fail "kalvix depends on no libc6: $kalvix_depends"
[[ $kalvix_depends != *qt* ]] || fail "kalvix depends on Qt: $kalvix_depends"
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
    /usr/share/doc/kalvix/copyright /usr/share/doc/kalvix/changelog.gz
module=$(contents "$window_deb" | grep '/kalvix/kalvix-window\.so$' || true)
[[ $module == /usr/lib/*/kalvix-window.so ]] || fail "kalvix-window holds no window module: $module"
expect_files "$window_deb" /usr/share/applications/kalvix.desktop \
    /usr/share/icons/hicolor/scalable/apps/kalvix.svg /usr/share/metainfo/kalvix.metainfo.xml \
    /usr/share/doc/kalvix-window/copyright /usr/share/doc/kalvix-window/changelog.gz
# The version the changelog and the metainfo name last is the packages' version.
changelog_version=$(dpkg-parsechangelog -l "$source_dir/packaging/debian/changelog" -S Version)
[[ $changelog_version == "$version" ]] || fail "the changelog's last version is $changelog_version"
metainfo_version=$(grep -o -m1 '<release version="[^"]*"' "$source_dir/data/kalvix.metainfo.xml")
[[ $metainfo_version == "<release version=\"$version\"" ]] || fail "the metainfo's last release: $metainfo_version"
# The copyright file's licence is LICENSE's text.
licence=$(tac "$source_dir/packaging/debian/copyright" | sed '/^License: Expat$/q' | tac |
    tail -n +2 | sed 's/^ //; s/^\.$//')
[[ $licence == "$(tail -n +5 "$source_dir/LICENSE")" ]] ||
    fail "packaging/debian/copyright does not hold the licence of LICENSE"

# lintian: no error; its warnings and notes are shown.
lintian --fail-on error --display-info "$kalvix_deb" "$window_deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian finds errors"
grep -v 'running with root privileges' "$work/lintian.log" >&2 || true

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
    readelf -S "$binary" | grep -qE '\.(symtab|debug_info)' && fail "$binary is not stripped"
done
tree=$work/tree
mkdir -p "$tree/Папка"
touch "$tree/Ель.txt" "$tree/Папка/Ёж"
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/kalvix r o "$tree") ||
    fail "kalvix r o exits with $?"
listing=$(cd "$tree" && find . | sort | tr '\n' ' ')
[[ $listing == ". ./El.txt ./Papka ./Papka/YOzh " ]] || fail "kalvix r o made: $listing"
# Started without arguments, the program loads its window from kalvix-window, which finds
# no display here and says so.
window=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/kalvix 2>&1) && fail "kalvix without a display exits with 0"
[[ $window == "kalvix: cannot open the window: no display" ]] || fail "kalvix without arguments: $window"
help=$(/usr/bin/kalvix --help) || fail "kalvix --help exits with $?"
[[ $help == "Usage: kalvix "* ]] || fail "kalvix --help prints: ${help:0:80}"
manual=$(LANG=C.UTF-8 MANWIDTH=80 man --warnings kalvix 2>&1 >/dev/null) ||
    fail "man kalvix exits with $?"
[[ -z $manual ]] || fail "man kalvix warns: $manual"
LANG=C.UTF-8 MANWIDTH=80 man kalvix 2>/dev/null | grep -q '^SEE ALSO' || fail "man kalvix shows no page"
desktop-file-validate /usr/share/applications/kalvix.desktop || fail "the desktop entry does not validate"
# The id is the desktop entry's, kalvix, which is no reverse domain name: that one note
# is told but not counted, every other note fails.
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    /usr/share/metainfo/kalvix.metainfo.xml || fail "the metainfo does not validate"
grep -qF '<launchable type="desktop-id">kalvix.desktop</launchable>' \
    /usr/share/metainfo/kalvix.metainfo.xml || fail "the metainfo does not launch kalvix.desktop"

# Removed, nothing of them is left.
we_installed=false
apt-get purge -y -q -o DPkg::Lock::Timeout=300 "${packages[@]}" >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; fail "apt-get purge"; }
for package in "${packages[@]}"; do
    installed "$package" && fail "$package is still installed"
done
for file in /usr/bin/kalvix /usr/share/man/man1/kalvix.1.gz /usr/share/applications/kalvix.desktop \
    /usr/share/metainfo/kalvix.metainfo.xml; do
    [[ ! -e $file ]] || fail "$file is left after the removal"
done
exit $status
