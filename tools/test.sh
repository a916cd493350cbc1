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

# Make the tree's prefix once, before tests run in parallel.
"$ROOT/build/win32/wine-run" cmd /c exit >/dev/null 2>&1 || true

JOBS=$(nproc)
status=0
echo "== native tests"
ctest --test-dir "$ROOT/build/native" -j "$JOBS" --output-on-failure || status=1
echo "== 32-bit module under Wine"
# A test whose Wine server is lost under it waits for ever (seen, rarely, in
# the first seconds of a parallel run: the process is left blocked on the
# server's pipe); such a test reaches its timeout and is run once more. A
# test that fails is not.
ctest --test-dir "$ROOT/build/win32" -j "$JOBS" --output-on-failure --repeat after-timeout:2 || status=1
echo "== fuzz targets, a bounded run of each"
"$ROOT/tools/fuzz.sh" || status=1
exit $status
