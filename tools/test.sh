#!/bin/sh
# The whole test suite: installs what is missing, builds both trees and runs
# every test, native and under Wine (with a virtual display for the dialog).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/tools/setup.sh"
"$ROOT/tools/build.sh"

# A virtual display for anything with a window.
DISPLAY_NUMBER=${HUE_DISPLAY:-97}
Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
WINEPREFIX="$ROOT/build/win32/wineprefix"
cleanup() {
  WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

# Wine's desktop process would end soon after its last window does, and the
# next program with a window would start it again with that program's
# descriptors (so CTest would wait on the test's output until the desktop
# ended) while others that start at the same moment race it. wine-run keeps
# one desktop up beside each server it starts, with no descriptors of the
# tests' (see tools/wine_desktop_keeper.c).
# Make the tree's prefix and its server once, before tests run in parallel.
"$ROOT/build/win32/wine-run" cmd /c exit >/dev/null 2>&1 || true
desktop_up() {
  for pid in $(pgrep -f 'explorer.exe /desktop'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
for _ in $(seq 150); do
  desktop_up && break
  sleep 0.2
done
desktop_up || echo "test.sh: Wine's desktop is not up after 30 s; tests with windows will race to start it" >&2

JOBS=$(nproc)
status=0
echo "== native tests"
ctest --test-dir "$ROOT/build/native" -j "$JOBS" --output-on-failure || status=1
echo "== 32-bit module under Wine"
# A case whose Wine server crashes under it is ended and run again by
# wine-run. A test that hangs for any other reason reaches its timeout and
# is run once more; a test that fails is not.
ctest --test-dir "$ROOT/build/win32" -j "$JOBS" --output-on-failure --repeat after-timeout:2 || status=1
echo "== fuzz targets, a bounded run of each"
"$ROOT/tools/fuzz.sh" || status=1
exit $status
