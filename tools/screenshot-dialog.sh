#!/bin/sh
# Takes a picture of the settings dialog as our host library shows it: opens
# the dialog of hue.vft under Wine on a virtual display (through the build's
# dialog_shot, which holds it open with a few keys, the second current) and
# writes docs/dialog.png, cropped to the dialog.
#
# Usage: tools/screenshot-dialog.sh [build-dir] [output.png]
#   build-dir  a cross build tree (default build/win32; configured and built
#              as needed)
#   output     default docs/dialog.png
# HUE_SHOT_DISPLAY picks the X display number (default 43).
#
# The dialog's font, "新細明體", is replaced by WenQuanYi Micro Hei in a Wine
# prefix of the picture's own, in which Wine also draws the title bar itself
# (there is no window manager on the virtual display).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/win32}
OUT=${2:-$ROOT/docs/dialog.png}
DISPLAY_NUMBER=${HUE_SHOT_DISPLAY:-43}

fail() {
  echo "screenshot-dialog: $*" >&2
  exit 1
}

for tool in Xvfb wine import convert cmake iconv; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (tools/setup.sh installs it)"
done
if command -v fc-list >/dev/null 2>&1 && ! fc-list | grep -qi "WenQuanYi Micro Hei"; then
  fail "the font WenQuanYi Micro Hei is missing (fonts-wqy-microhei)"
fi

# The program that opens the dialog.
mkdir -p "$BUILD" || fail "cannot make $BUILD"
BUILD=$(cd "$BUILD" && pwd)
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" --preset win32 >/dev/null || fail "cannot configure $BUILD"
fi
cmake --build "$BUILD" --target dialog_shot >/dev/null || fail "cannot build dialog_shot in $BUILD"
PROGRAM="$BUILD/bin/dialog_shot.exe"
[ -f "$PROGRAM" ] || fail "$PROGRAM was not built"

WORK=$(mktemp -d)
XVFB_PID=""
SHOT_PID=""
export WINEPREFIX="$BUILD/wineprefix-shot"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=zh_TW.UTF-8
cleanup() {
  [ -n "$SHOT_PID" ] && kill "$SHOT_PID" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
tries=0
until xdpyinfo >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || fail "Xvfb did not start on $DISPLAY (is the display taken? set HUE_SHOT_DISPLAY)"
  kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start on $DISPLAY: $(cat "$WORK/xvfb.log")"
  sleep 0.2
done

# wait_wine WHAT: the prefix's Wine processes ended, within a minute; else
# one line and the script ends, rather than a wait without end on a Wine
# program that hangs.
wait_wine() {
  timeout 60 wineserver -w || fail "the prefix's Wine processes did not end within 60 s after $1 (end them: WINEPREFIX=$WINEPREFIX wineserver -k)"
}

# The prefix, made once: the font replacement and Wine's own window frames.
if [ ! -f "$WINEPREFIX/.shot-ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -u >/dev/null 2>&1 || true
  wait_wine "the prefix's boot"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"新細明體"="WenQuanYi Micro Hei"\r\n'
    printf '"PMingLiU"="WenQuanYi Micro Hei"\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n'
    printf '"Decorated"="N"\r\n'
    printf '"Managed"="N"\r\n'
  } >"$WORK/shot.utf8.reg"
  { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$WORK/shot.utf8.reg"; } >"$WORK/shot.reg"
  wine regedit /S "Z:$WORK/shot.reg" >/dev/null 2>&1 || fail "cannot write the prefix's registry"
  wait_wine "the registry's write"
  # Wine draws the title bar's close button with its Marlett font, which
  # Debian's Wine does not find unless the prefix has it.
  for marlett in /usr/share/wine/fonts/marlett.ttf /usr/lib/wine/fonts/marlett.ttf; do
    if [ -f "$marlett" ]; then
      cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/" || fail "cannot copy $marlett into the prefix"
      break
    fi
  done
  touch "$WINEPREFIX/.shot-ready"
fi

(cd "$BUILD/bin" && exec wine "$PROGRAM" "Z:$WORK/rect" "Z:$WORK/done" >"$WORK/shot.log" 2>&1) &
SHOT_PID=$!

tries=0
until [ -s "$WORK/rect" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || fail "the dialog did not open within a minute: $(tail -5 "$WORK/shot.log")"
  kill -0 "$SHOT_PID" 2>/dev/null || fail "the dialog program ended early: $(tail -5 "$WORK/shot.log")"
  sleep 0.1
done
sleep 1
read -r X Y W H <"$WORK/rect"
[ "$W" -gt 0 ] && [ "$H" -gt 0 ] || fail "the dialog has no size ($W x $H)"

import -window root "$WORK/root.png" || fail "cannot take the screen"
touch "$WORK/done"
status=0
wait "$SHOT_PID" || status=$?
SHOT_PID=""
[ "$status" -eq 0 ] || fail "the dialog program failed (status $status): $(tail -5 "$WORK/shot.log")"
mkdir -p "$(dirname "$OUT")"
convert "$WORK/root.png" -crop "${W}x${H}+${X}+${Y}" +repage "$WORK/dialog.png" || fail "cannot crop the screen"
cp "$WORK/dialog.png" "$OUT.tmp" && mv "$OUT.tmp" "$OUT" || fail "cannot write $OUT"
echo "screenshot-dialog: wrote $OUT (${W}x${H})"
