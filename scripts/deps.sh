#!/usr/bin/env bash
# Installs the Debian packages that building and running need, when they are missing;
# with "test" (the default) also those the tests need. scripts/run.sh asks for "run".
set -euo pipefail
need=${1:-test}

# Building and running: the compiler, CMake, Qt for the window and its platform plugins;
# gettext's msgfmt, which compiles the messages' translations (po/), and its xgettext,
# which the test of po/kalvix.pot runs.
packages=(
    build-essential cmake qt6-base-dev qt6-qpa-plugins libx11-dev gettext
)

# The tests. What each is for, so that a tool a test calls is never only on the
# developer's machine:
#   clang clang-format libclang-rt-14-dev  the fuzz targets, the formatting
#   libgtest-dev libgmock-dev             the tests; libbenchmark-dev the benchmarks
#   xvfb x11-utils xdotool imagemagick   Xvfb, xwininfo, xdotool, import/convert/identify
#   librsvg2-bin                         rsvg-convert, ImageMagick's only way to read SVG
#   desktop-file-utils                   desktop-file-validate (install and package tests)
#   util-linux mount                     setpriv, unshare, prlimit; mount, umount
#   bindfs fuse3                         a FUSE mount; fuse3 provides the fuse (fusermount)
#                                        that bindfs needs, and ntfs-3g needs fuse3 itself
#   ntfs-3g exfat-fuse exfatprogs        NTFS and exFAT file systems for the tests
#   python3 time detox hunspell-ru       test scripts, GNU time's peak memory, benchmarks
#   g++-mingw-w64-x86-64-posix           the Windows build (kalvix.exe); googletest, the
#   googletest                           sources GoogleTest is built from for it
#   wine wine64 fonts-wine               the Windows tests; Wine's own fonts (MS Sans Serif;
#                                        Marlett, for the title bar's buttons)
#   locales                              ru_RU.UTF-8 and en_US.UTF-8, generated below:
#                                        Wine's ANSI code pages 1251 and 1252, and the
#                                        Russian messages' tests
#   nsis zip                             the Windows installer and release zip
#   unzip                                the installer test reads the release zip back
#   dpkg-dev debhelper lintian appstream the Debian packages: dpkg-buildpackage and dh,
#                                        their check, appstreamcli for the metainfo
#   bash-completion pkgconf              the completion's place (bash-completion.pc), and
#                                        the bash_completion its test sources
#   groff-base man-db                    the man page's check (man --warnings)
#   openbox                              a window manager: the title bar's test; and the
#                                        keyboard reaches Wine's windows only through one
#   procps                               pgrep: the installer test waits for the program's end
#   strace                               counts the system calls of the fallback rename
#   openssh-server sshfs                 the benchmarks' network file system (bench/sshfs_rig.py
#                                        runs its own sshd on 127.0.0.1; the package's
#                                        service is stopped and disabled below)
#   python3-matplotlib                   bench/speedup_picture.py draws the README's speed-up
#                                        picture (docs/speedup.png) with it
#   git                                  the package test copies the tree as a clone holds it
#   tmux                                 a terminal for the completion's test to press Tab on
test_packages=(
    clang clang-format libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
    xvfb x11-utils xdotool imagemagick librsvg2-bin fonts-dejavu-core fonts-liberation2
    desktop-file-utils util-linux mount bindfs fuse3 ntfs-3g exfat-fuse exfatprogs
    python3 hunspell-ru detox time
    g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine locales nsis zip unzip
    dpkg-dev debhelper lintian appstream bash-completion pkgconf groff-base man-db openbox
    procps strace openssh-server sshfs python3-matplotlib git tmux
)
case $need in
    run) ;;
    test) packages+=("${test_packages[@]}") ;;
    *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[[ $need == test ]] || exit 0
# No ssh service of the package listens: the benchmark starts an sshd of its own.
if [[ -x /etc/init.d/ssh ]]; then
    invoke-rc.d ssh stop >/dev/null 2>&1 || true
    update-rc.d ssh disable >/dev/null 2>&1 || true
fi
if command -v systemctl >/dev/null && [[ -d /run/systemd/system ]]; then
    systemctl disable --now ssh.service ssh.socket >/dev/null 2>&1 || true
fi
# Wine takes its ANSI code page from the locale, which must exist to be taken; the
# Russian messages are tested under ru_RU.UTF-8.
wanted_locales=(ru_RU.UTF-8 en_US.UTF-8)
generate=()
for wanted in "${wanted_locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "${wanted/UTF-8/utf8}" || generate+=("$wanted")
done
if ((${#generate[@]})); then
    for wanted in "${generate[@]}"; do
        line="$wanted UTF-8"
        grep -qx "$line" /etc/locale.gen || echo "$line" >>/etc/locale.gen
    done
    locale-gen >&2
fi
