#!/usr/bin/env bash
# The Windows release packages of BUILD_DIR: the zip holds the program that was built, and
# the installer, run silently under the test session's Wine (wine_session.sh), installs a
# program that works, its licence, its shortcut, which opens the window, its uninstall key
# and its folder on the system PATH; its uninstaller removes nothing while the program
# runs, and all of it once it has ended. Usage: installer_test.sh BUILD_DIR STATE_DIRECTORY
set -euo pipefail
build=$1 state=$2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$here/../..
version=$(sed -n 's/^project(kalvix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
name=kalvix-$version-win64
zip=$build/packages/$name.zip setup=$build/packages/$name-setup.exe

fail() {
    echo "installer_test: $*" >&2
    exit 1
}

[[ -n $version ]] || fail "no version in $source_dir/CMakeLists.txt"
for tool in unzip strings xdotool; do
    command -v "$tool" >/dev/null || fail "$tool is missing"
done
[[ -s $state/root ]] || fail "no Wine session in $state: the wine_start test sets one up"
root=$(<"$state/root")
drive_c=$root/prefix/drive_c
# The shortcuts would otherwise become menu entries in the real home's desktop menu.
export WINEDLLOVERRIDES=winemenubuilder.exe=d

work=$(mktemp -d "${TMPDIR:-/tmp}/kalvix-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT

in_wine() {
    "$here/wine_run.sh" "$state" "$@"
}

# The MIT licence as the packages carry it, with Windows' line ends.
licence=$work/LICENSE.txt
sed 's/$/\r/' "$source_dir/LICENSE" >"$licence"
grep -q '^MIT License' "$licence" || fail "$source_dir/LICENSE is not the MIT licence"

# --- The zip: one folder, the program as built, the README and the licence.
[[ -f $zip ]] || fail "$zip is missing: the windows_packages target makes it"
expected=$(printf '%s\n' "$name/" "$name/LICENSE.txt" "$name/README.txt" "$name/kalvix.exe")
listed=$(unzip -Z1 "$zip" | sort) || fail "unzip cannot read $zip"
[[ $listed == "$expected" ]] || fail "$zip holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$expected"
unzip -p "$zip" "$name/kalvix.exe" | cmp -s - "$build/kalvix.exe" ||
    fail "the kalvix.exe in $zip is not $build/kalvix.exe"
unzip -p "$zip" "$name/README.txt" | cmp -s - "$source_dir/packaging/windows/README.txt" ||
    fail "the README.txt in $zip is not packaging/windows/README.txt"
unzip -p "$zip" "$name/LICENSE.txt" | cmp -s - "$licence" || fail "the LICENSE.txt in $zip is not LICENSE"
unzip -p "$zip" "$name/README.txt" | grep -q 'MIT License: see LICENSE.txt' ||
    fail "the README.txt in $zip does not name the licence"

# --- The installer.
[[ -f $setup ]] || fail "$setup is missing: the windows_packages target makes it"
folder=$drive_c/Program\ Files/Kalvix\ Renamer folder_windows='C:\Program Files\Kalvix Renamer'
menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kalvix\ Renamer
shortcut=$menu/Kalvix\ Renamer.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KalvixRenamer'
[[ ! -e $folder ]] || fail "$folder is there before the installer ran"

# Started as a user starts it, the installer's first page is the licence; then it is ended.
licence_page() {
    DISPLAY=$(<"$state/display") xdotool search --onlyvisible \
        --name "^Kalvix Renamer $version Setup: License Agreement\$" >/dev/null 2>&1
}
setsid "$here/wine_run.sh" "$state" "$setup" </dev/null >/dev/null 2>&1 &
end=$((SECONDS + 60))
until licence_page; do
    ((SECONDS < end)) || { in_wine taskkill /f /im "$name-setup.exe" >/dev/null 2>&1; fail "the installer showed no licence page"; }
    sleep 0.2
done
in_wine taskkill /f /im "$name-setup.exe" >/dev/null || fail "the interactive installer did not end"
wait_for_end=$((SECONDS + 30))
while licence_page && ((SECONDS < wait_for_end)); do sleep 0.2; done

environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
# The system PATH, one entry a line.
path_entries() {
    in_wine reg query "$environment" /v Path | tr -d '\r' |
        sed -n 's/^ *Path *REG_[A-Z_]*SZ *//p' | tr ';' '\n'
}
on_path() { path_entries | grep -qixF 'C:\Program Files\Kalvix Renamer'; }
path_before=$(path_entries)
[[ -n $path_before ]] || fail "no system PATH read from $environment"
! on_path || fail "the program's folder is on the PATH before the installer ran"

in_wine "$setup" /S || fail "the installer failed with status $?"
for file in kalvix.exe README.txt LICENSE.txt Uninstall.exe; do
    [[ -f $folder/$file ]] || fail "the installer put no $file in $folder"
done
cmp -s "$folder/kalvix.exe" "$build/kalvix.exe" || fail "the installed kalvix.exe is not $build/kalvix.exe"
cmp -s "$folder/LICENSE.txt" "$licence" || fail "the installed LICENSE.txt is not LICENSE"
on_path || fail "the installer did not put its folder on the system PATH: $(path_entries | tr '\n' ';')"
if [[ ! -f $shortcut ]]; then
    found=$(find "$drive_c" -name 'Kalvix Renamer.lnk')
    fail "no shortcut at $shortcut${found:+; there is one at $found}"
fi
# A shortcut holds its target's local path in the ANSI code page too.
strings "$shortcut" | grep -qxF 'C:\Program Files\Kalvix Renamer\kalvix.exe' ||
    fail "$shortcut does not point to C:\\Program Files\\Kalvix Renamer\\kalvix.exe"

# The Start menu's entry opens the window; closed as Windows closes a program's windows.
caption=${KALVIX_CAPTION:?the window caption, set by ctest}
shown() {
    DISPLAY=$(<"$state/display") xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1
}
wait_until() {
    local end=$((SECONDS + 60))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.2
    done
}
! shown || fail "a window captioned '$caption' is open before the shortcut is started"
in_wine start /unix "$shortcut" || fail "starting $shortcut failed with status $?"
wait_until shown || fail "$shortcut opened no window captioned '$caption'"

# The uninstaller, run in place (_?=) so that its status is its own, refuses to remove the
# program while it runs, and removes nothing else either. _?= takes the folder unquoted,
# which only a batch file passes on as it is.
printf '@"%s\\Uninstall.exe" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$folder_windows" \
    "$folder_windows" >"$work/uninstall.cmd"
status=0
in_wine cmd /c "Z:${work//\//\\}\\uninstall.cmd" || status=$?
((status == 2)) || fail "the uninstaller ended with status $status while the program ran, not 2"
for file in kalvix.exe README.txt LICENSE.txt Uninstall.exe; do
    [[ -f $folder/$file ]] || fail "the uninstaller that failed removed $file"
done
[[ -f $shortcut ]] || fail "the uninstaller that failed removed $shortcut"
in_wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller that failed removed $key"
on_path || fail "the uninstaller that failed took the folder off the PATH"
in_wine taskkill /im kalvix.exe >/dev/null || fail "taskkill found no kalvix.exe"
wait_until eval '! shown' || fail "the window opened from $shortcut did not close"
# The uninstaller cannot remove the program while it still runs: wait for its end too.
ended() { ! pgrep -f 'Program Files.Kalvix Renamer.kalvix\.exe' >/dev/null; }
wait_until ended || fail "the program opened from $shortcut did not end"

# The installed program renames a tree.
tree=$work/tree
mkdir -p "$tree/Папка"
echo one >"$tree/Прочьти.txt"
echo two >"$tree/Папка/Прочьти.txt"
in_wine 'C:\Program Files\Kalvix Renamer\kalvix.exe' r o "Z:${tree//\//\\}" ||
    fail "the installed kalvix.exe failed with status $?"
[[ $(cat "$tree/Prochti.txt" 2>/dev/null) == one && $(cat "$tree/Papka/Prochti.txt" 2>/dev/null) == two ]] ||
    fail "the installed kalvix.exe left $(cd "$tree" && find . -mindepth 1 | sort | tr '\n' ' ')"

# Each value of the uninstall key; `reg` ends its lines with CR LF.
value() {
    in_wine reg query "$key" /v "$1" | tr -d '\r' |
        sed -n "s/^ *$1 *REG_SZ *//p"
}
check_value() {
    local got
    got=$(value "$1") || fail "no $1 in $key"
    [[ $got == "$2" ]] || fail "$key's $1 is '$got', not '$2'"
}
check_value DisplayName 'Kalvix Renamer'
check_value DisplayVersion "$version"
check_value Publisher 'Kalvix Renamer developers'
check_value UninstallString '"C:\Program Files\Kalvix Renamer\Uninstall.exe"'
check_value InstallLocation 'C:\Program Files\Kalvix Renamer'

# --- The uninstaller: it runs a copy of itself and returns at once, so its work is
# waited for.
installed() {
    [[ -e $folder || -e $menu ]] || in_wine reg query "$key" >/dev/null 2>&1
}
in_wine 'C:\Program Files\Kalvix Renamer\Uninstall.exe' /S || fail "the uninstaller failed with status $?"
end=$((SECONDS + 60))
while installed && ((SECONDS < end)); do
    sleep 0.5
done
[[ ! -e $folder ]] || fail "the uninstaller left $folder: $(find "$folder" -mindepth 1 -printf '%P ')"
[[ ! -e $menu ]] || fail "the uninstaller left $menu"
if in_wine reg query "$key" >/dev/null 2>&1; then
    fail "the uninstaller left $key"
fi
! on_path || fail "the uninstaller left the program's folder on the system PATH"
[[ $(path_entries) == "$path_before" ]] ||
    fail "the system PATH is $(path_entries | tr '\n' ';') after the uninstaller, not $(tr '\n' ';' <<<"$path_before")"
echo "installer_test: $name.zip and $name-setup.exe pass"
