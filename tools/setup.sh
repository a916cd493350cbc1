#!/bin/sh
# Installs what the build, the tests and the main job need on Debian 12.
# Safe to run again: it installs only what is missing.
set -eu
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

PACKAGES="cmake g++ clang make ninja-build git python3
  g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 xvfb xauth x11-utils
  googletest libgtest-dev libbenchmark-dev libclang-rt-14-dev libstb-dev
  ffmpeg imagemagick fonts-wqy-microhei valgrind
  pkg-config libzimg-dev libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  frei0r-plugins-dev frei0r-plugins melt gstreamer1.0-tools gstreamer1.0-plugins-bad
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine64
  locales python3-matplotlib hyperfine
  dpkg-dev fakeroot lintian zip unzip"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup: installing$missing" >&2
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  # sudo starts apt-get with a clean environment: DEBIAN_FRONTEND is given
  # inside it, so that debconf never asks on the terminal.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# Wine takes the ANSI code page from the locale: 950 needs zh_TW.UTF-8, and
# without the locale generated Wine strips the top bit of every file name.
if ! locale -a 2>/dev/null | grep -qix 'zh_TW.utf8'; then
  echo "setup: generating the zh_TW.UTF-8 locale" >&2
  if ! grep -q '^zh_TW.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'zh_TW.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi
