#!/bin/bash
# wine-run killed (SIGKILL, as huevideo kills it at its bounds) while its
# program waits on an input that stays open: the program ends with it, and
# another job's program on the same prefix runs on untouched and ends whole.
# Two host programs, each waiting for frames on a pipe the test holds.
#   killed_runner.sh WIN32_BUILD
set -u
. "$(dirname "$0")/../../support/checks.sh"
. "$(dirname "$0")/../../support/prefix_copy.sh"
WIN32=$(cd "$1" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/killed_runner.XXXXXX")
export HUE_WINE_PREFIX=$WORK/prefix HUE_WINE_NO_WINDOW=1
unset DISPLAY
cleanup() {
  exec 7>&- 8>&-
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
copy_prefix "$WIN32/wineprefix" "$HUE_WINE_PREFIX" || exit 1
cd "$WORK" || exit 1

# The prefix's host programs whose command line holds SIZE (the two jobs'
# frame sizes tell them apart).
host_program() {
  local pid
  for pid in $(pgrep -f -- "vfhost\.exe render hue\.vft --raw $1 "); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null || continue
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in */wine | */wine-preloader) echo "$pid" ;; esac
  done
}

mkfifo killed.fifo other.fifo
"$WIN32/wine-run" "$WIN32/bin/vfhost.exe" render hue.vft --raw 8x8 - - <killed.fifo >killed.out 2>killed.err &
killed=$!
"$WIN32/wine-run" "$WIN32/bin/vfhost.exe" render hue.vft --raw 16x8 - - <other.fifo >other.out 2>other.err &
other=$!
# (opened after the jobs, which open their ends first: neither open blocks)
exec 7>killed.fifo 8>other.fifo
wait_for "both host programs to run" 60 '[ -n "$(host_program 8x8)" ] && [ -n "$(host_program 16x8)" ]' || exit 1
program=$(host_program 8x8)
kill -KILL "$killed"
status=0
wait "$killed" || status=$?
check "wine-run was killed: status $status" '[ "$status" = 137 ]'
wait_for "its host program ($program) to end with it, its input still open" 10 '! kill -0 "$program" 2>/dev/null'
check "its host program ended with it: $(host_program 8x8)" '[ -z "$(host_program 8x8)" ]'
check "the other job's host program runs on: $(host_program 16x8)" '[ -n "$(host_program 16x8)" ]'
# One frame of 16x8 bgr24 for the other job, then the end of its input.
head -c 384 /dev/urandom >frame.bgr
cat frame.bgr >&8
exec 8>&-
wait_for "the other job to end once its input has" 60 '! kill -0 "$other" 2>/dev/null'
status=0
wait "$other" || status=$?
check "the other job ends well: status $status: $(cat other.err)" '[ "$status" = 0 ]'
check "... and gives back its frame: $(stat -c %s other.out) bytes" '[ "$(stat -c %s other.out)" = 384 ]'
checks_result killed_runner
