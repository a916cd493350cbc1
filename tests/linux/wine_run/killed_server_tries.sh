#!/bin/bash
# The Wine server killed under a running job, many times: KILL 0.3 s into
# the job (20 tries), TERM at moments through it. Each try either ends the
# job at once (within 2 s of the kill) with one line that names the Wine
# server, a failing status and nothing left, or carries on on a new server
# and says so; never a stall and never a silent success. The job is
# huevideo's, in a prefix of the test's own (a copy of the tree's).
#   killed_server_tries.sh WIN32_BUILD NATIVE_BUILD
set -u
. "$(dirname "$0")/../../support/checks.sh"
WIN32=$(cd "$1" && pwd) NATIVE=$(cd "$2" && pwd)
HUEVIDEO=$NATIVE/bin/huevideo
WORK=$(mktemp -d "${TMPDIR:-/tmp}/killed_server.XXXXXX")
export HUE_WINE_PREFIX=$WORK/prefix
# This test's kills are on purpose: not the suite's reruns.
unset HUE_WINE_RERUN_LOG
cleanup() {
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
cp -a "$WIN32/wineprefix" "$HUE_WINE_PREFIX" || exit 1
rm -f "$HUE_WINE_PREFIX"/.desktop-*
cd "$WORK" || exit 1
# The clip of a moment from 1 s is long enough that the moment falls well
# inside the job's host program: 500 frames took 1.0 s here, and a TERM
# after the program has ended ends a server the job no longer needs.
ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=640x360:r=25 -frames:v 500 -pix_fmt yuv420p 500.mp4 || exit 1
ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=640x360:r=25 -frames:v 1500 -pix_fmt yuv420p 1500.mp4 || exit 1

server_of_prefix() {
  local pid
  for pid in $(pgrep '^wineserver'); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}
seconds_since() { awk -v a="$1" -v b="${EPOCHREALTIME/,/.}" 'BEGIN { printf "%.2f", b - a }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

ended=0 carried=0 early=0 slowest=0
# try SIGNAL AT: the job, its server killed AT seconds in.
try() {
  local sig=$1 at=$2 name="SIG$1 at $2 s" server start took status frames=500
  within 1 "$at" && frames=1500
  rm -f out.mkv job.err
  "$WIN32/wine-run" cmd /c exit >/dev/null 2>&1 # a warm server, as a batch has
  server=$(server_of_prefix)
  "$HUEVIDEO" $frames.mp4 out.mkv 2>job.err &
  local job=$!
  sleep "$at" # the moment of the kill, which is what this test varies
  # (huevideo's wine-run lives from the job's start to its host program's end)
  if ! kill -0 "$job" 2>/dev/null || ! pgrep -P "$job" -x wine-run >/dev/null; then
    # (A job or its host program faster than the moment: no try.)
    wait "$job"
    early=$((early + 1))
    return
  fi
  # The server as it is now: the one found before the job may have gone
  # since, and its number be another process's.
  local now
  now=$(server_of_prefix | xargs)
  [ "$now" = "$server" ] || echo "$name: the server before the job ($server) is not the one now ($now): that one is killed"
  if [ -z "$now" ] || [ "$(wc -w <<<"$now")" != 1 ]; then
    fail "$name: no one server of the prefix to kill (\"$now\")"
    wait_for "$name: the job to end" 60 '! kill -0 "$job" 2>/dev/null'
    wait "$job"
    return
  fi
  server=$now
  kill -"$sig" "$server"
  start=${EPOCHREALTIME/,/.}
  wait_for "$name: the job to end" 30 '! kill -0 "$job" 2>/dev/null'
  wait "$job"
  status=$?
  took=$(seconds_since "$start")
  if [ "$status" = 0 ]; then
    carried=$((carried + 1))
    check "$name: a job that carried on says so: $(cat job.err)" \
      'grep -q "^huevideo: wine-run: .* runs on a new server$" job.err'
    check "$name: ... and wrote its whole output" \
      '[ "$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 out.mkv)" = $frames ]'
  else
    ended=$((ended + 1))
    check "$name: ended within 2 s of the kill ($took s)" 'within "$took" 2'
    check "$name: one line: $(cat job.err)" '[ "$(wc -l <job.err)" = 1 ]'
    check "$name: the line names the Wine server" 'grep -q "Wine server" job.err'
    check "$name: no output" '[ ! -e out.mkv ]'
    check "$name: nothing left: $(ls -A | grep -F .part)" '! ls -A | grep -qF .part'
    within "$took" "$slowest" || slowest=$took
  fi
}
for _ in $(seq 20); do try KILL 0.3; done
for at in 0.3 0.3 0.3 0.6 1 1.5; do try TERM "$at"; done
echo "killed_server: 26 tries: $ended ended at once with one line (the slowest $slowest s after its kill), $carried carried on on a new server, $early jobs (or their host programs) ended before their kill"
checks_result killed_server
