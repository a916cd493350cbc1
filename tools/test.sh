#!/bin/sh
# The whole test suite: installs what is missing, builds both trees and runs
# every test, native and under Wine (with a virtual display for the dialog).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)

# Each step runs in a session of its own, in the background, so that TERM,
# HUP or Ctrl-C stops the suite at once: the step's whole group (ctest and
# the tests it started) is ended and nothing after it runs. The suite then
# dies of that signal, so its caller sees it (status 128+n in a shell).
STEP=""
XVFB_PID=""
WINEPREFIX="$ROOT/build/win32/wineprefix"
cleanup() {
  if [ -n "$XVFB_PID" ]; then
    WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
end_step() {
  [ -n "$STEP" ] || return 0
  kill -TERM "-$STEP" 2>/dev/null || return 0
  wait "$STEP" 2>/dev/null || true
  # What the step started and that outlives it (a test's children) gets a
  # moment to end on its own, then is killed. Only the living count: an
  # orphan's zombie may wait a while for the system to reap it.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    step_alive || return 0
    sleep 0.5
  done
  kill -KILL "-$STEP" 2>/dev/null || true
}
step_alive() { ps -o stat= -s "$STEP" 2>/dev/null | grep -qv '^Z'; }
stop() {
  trap '' INT TERM HUP
  echo "test.sh: stopped by SIG$1" >&2
  end_step
  cleanup
  trap - EXIT "$1"
  kill -s "$1" $$
  exit $((128 + $2))
}
trap cleanup EXIT
trap 'stop INT 2' INT
trap 'stop TERM 15' TERM
trap 'stop HUP 1' HUP
run() {
  setsid "$@" &
  STEP=$!
  step_status=0
  wait "$STEP" || step_status=$?
  STEP=""
  return "$step_status"
}

run "$ROOT/tools/setup.sh"
run "$ROOT/tools/build.sh"

# A virtual display for anything with a window, on a number Xvfb finds free
# (HUE_DISPLAY names one instead): a fixed number would be shared by two
# runs on one machine, or be a display the user already has, and the
# second Xvfb would fail without a word.
if [ -n "${HUE_DISPLAY:-}" ]; then
  Xvfb ":$HUE_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  DISPLAY_NUMBER=$HUE_DISPLAY
else
  DISPLAY_FILE=$(mktemp "${TMPDIR:-/tmp}/test-sh-display.XXXXXX")
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$DISPLAY_FILE" >/dev/null 2>&1 &
  XVFB_PID=$!
  DISPLAY_NUMBER=""
  tries=0
  while [ -z "$DISPLAY_NUMBER" ] && [ "$tries" -lt 100 ] && kill -0 "$XVFB_PID" 2>/dev/null; do
    sleep 0.1
    DISPLAY_NUMBER=$(cat "$DISPLAY_FILE" 2>/dev/null || true)
    tries=$((tries + 1))
  done
  rm -f "$DISPLAY_FILE"
  if [ -z "$DISPLAY_NUMBER" ]; then
    echo "test.sh: Xvfb gave no display number within 10 s (set HUE_DISPLAY to a free one)" >&2
    exit 1
  fi
fi
export DISPLAY=":$DISPLAY_NUMBER"

# The tree's prefix, its server and its desktop (on this display), made
# once before tests run in parallel; wine-run waits for the desktop and says
# so in one line if it is not up.
run "$ROOT/build/win32/wine-run" cmd /c exit >/dev/null || true
# Every test run again for a cause outside the project that it showed (its
# Wine server went away under it: wine-run and
# tests/support/rerun_on_lost_server.sh; melt ended before writing its file:
# the melt host test), a line each, shown after the Wine tests; more than
# two fail the suite. A server that crashes leaves its core dump in its
# folder, which shows the crash (and allows the rerun).
RERUNS="$ROOT/build/win32/reruns.txt"
rm -f "$RERUNS"
export HUE_WINE_RERUN_LOG="$RERUNS" HUE_WINE_SERVER_CORES=1

JOBS=$(nproc)
status=0
echo "== native tests"
run ctest --test-dir "$ROOT/build/native" -j "$JOBS" --output-on-failure || status=1
echo "== 32-bit module under Wine"
# A case whose Wine server goes away under it is ended and run again by
# wine-run, and counted; nothing else runs twice.
run ctest --test-dir "$ROOT/build/win32" -j "$JOBS" --output-on-failure || status=1
reruns=0
[ ! -s "$RERUNS" ] || reruns=$(wc -l <"$RERUNS")
echo "== reruns: $reruns (a test run again for a cause outside it, each said below)"
[ "$reruns" = 0 ] || cat "$RERUNS"
[ "$reruns" -le 2 ] || { echo "test.sh: $reruns reruns, more than two: the suite fails" >&2; status=1; }
echo "== fuzz targets, a bounded run of each"
run "$ROOT/tools/fuzz.sh" || status=1
exit $status
