#!/bin/bash
# A job at its borders: its files, its signals and the Wine processes under
# it, one CTest case (reliability.NAME) a row of job_borders.table: planted
# links, Ctrl-C on a terminal, a program beside one that never ends, a lost
# server, a full disk, signals, refusals. Each case runs in a Wine prefix of
# its own (a copy of the tree's), so that the servers it stops and kills are
# no other test's.
#
#   job_borders.sh fixtures SOURCE_ROOT WIN32_BUILD NATIVE_BUILD RELEASE_BUILD
#       makes the clips several cases share, once a run (reliability.fixtures)
#   job_borders.sh CASE SOURCE_ROOT WIN32_BUILD NATIVE_BUILD RELEASE_BUILD
#       runs the case of that name
# (the release tree built the frei0r plug-in that ffmpeg loads)
#
# Adding a case: a row "NAME | FIXTURES | FUNCTION | ARGUMENT | ..." in
# job_borders.table, and a function case_FUNCTION here unless one already
# serves. It gets the row's arguments and runs in an empty folder holding
# the FIXTURES, with HUE_WINE_PREFIX its own prefix, and reports through
# check and fail (tests/support/checks.sh: a check's condition is one
# string). A case that cannot run here exits 77 (CTest shows it skipped).
# Configure again (tools/build.sh) and run it alone:
#   ctest --test-dir build/win32 -R '^reliability\.NAME$' --output-on-failure
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../support/checks.sh"
. "$HERE/../support/case_table.sh"
. "$HERE/../support/prefix_copy.sh"
CASE=$1
ROOT=$(cd "$2" && pwd) WIN32=$(cd "$3" && pwd) NATIVE=$(cd "$4" && pwd) RELEASE=$(cd "$5" && pwd)
TABLE=$HERE/job_borders.table
HUEVIDEO=$NATIVE/bin/huevideo
VFHOST=$ROOT/tools/vfhost
MODULE=$WIN32/bin/hue.vft
TERMINAL=$HERE/on_a_terminal.py
FIXTURES=$WIN32/e2e/borders/fixtures
for tool in "$HUEVIDEO" "$WIN32/bin/vfhost.exe" "$WIN32/wine-run"; do
  [ -x "$tool" ] || [ -f "$tool" ] || { echo "job_borders: $tool is missing: run tools/build.sh" >&2; exit 1; }
done
export VFHOST_BUILD=$WIN32

now() { date +%s.%N; }
# elapsed START: seconds since START, to the hundredth.
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; } # within SECONDS LIMIT
lines_of() { [ -s "$1" ] && wc -l <"$1" || echo 0; }

# The prefix's server, and the Wine processes of the prefix.
server_of_prefix() {
  local pid
  for pid in $(pgrep '^wineserver'); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}
wine_processes() { # [PATTERN]: those whose command line matches it
  local pid
  for pid in $(pgrep -f -- "${1:-\.exe}"); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null || continue
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in */wine | */wine-preloader | */wine64 | */wine64-preloader) echo "$pid" ;; esac
  done
}
no_host_program_left() { # waits up to 5 s for the prefix's vfhost.exe processes to end
  wait_for "the prefix's vfhost.exe processes to end" 5 '[ -z "$(wine_processes vfhost.exe)" ]' ||
    { echo "still running: $(wine_processes vfhost.exe)"; return 1; }
}
stop_server() { # the prefix's server ended, waited for up to 30 s (a failure if it outlives that)
  WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -k 2>/dev/null
  WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -w ||
    fail "the prefix's server did not end within 30 s of wineserver -k (status $?)"
}
# Anything a job leaves beside its output: huevideo's and vfhost's temporaries.
leftovers() { ls -A "${1:-.}" | grep -E '\.part[0-9]|^\.vfhost-'; }
nothing_left() { [ -z "$(leftovers "$@")" ]; }
# OUTPUT: whether huevideo's temporary of OUTPUT holds something yet (its
# work has begun: the container's start is written).
temporary_begun() {
  local part
  for part in ."$1".part*; do [ -s "$part" ] && return 0; done
  return 1
}

make_clip() { # NAME SIZE SECONDS
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=$2:r=25" -t "$3" -pix_fmt yuv420p "$1"
}
make_picture() { ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=$2" -frames:v 1 "$1"; } # NAME SIZE

# ---- The clips several cases share (reliability.fixtures makes them once a run)

fixture_short() { make_clip short.mp4 160x120 1; }
fixture_twelve() { make_clip twelve.mp4 640x360 12; }
fixture_thirty() { make_clip thirty.mp4 640x360 30; }
# long enough that the last moment a signal is sent comes well before the
# job's end (about 1.5 s for 12 s of it on a 15-processor machine)
fixture_forty() { make_clip forty.mp4 640x360 40; }
fixture_pictures() { make_picture small.png 64x48 && make_picture still.png 320x240; }

# ---- Links planted at every name a temporary may take: the victim is
# never written, the links stay links, the outputs are plain files.

# OUTPUT: huevideo's names, .NAME.partPID and .NAME.partPID-N, PID its own.
case_links_huevideo() {
  local output=$1
  echo keep >victim.txt
  bash -c 'for n in "" -1 -2 -3; do ln -s "$PWD/victim.txt" ".$1.part$$$n"; done
           ln -s "$PWD/victim-new.txt" ".$1.part$$-4"; exec "$0" short.mp4 "$1"' "$HUEVIDEO" "$output" 2>huevideo.err
  status=$?
  check "huevideo $output beside planted links: $(cat huevideo.err)" '[ "$status" = 0 ]'
  check "huevideo $output: the victim is untouched" '[ "$(cat victim.txt)" = keep ]'
  check "huevideo $output: no file made through a dangling link" '[ ! -e victim-new.txt ]'
  check "huevideo $output: the output is a plain file" '[ -f "$output" ] && [ ! -L "$output" ]'
  check "huevideo $output: the planted links are still links" \
    '[ "$(find . -maxdepth 1 -type l -name ".$output.part*" | wc -l)" = 5 ]'
  echo "links: huevideo's $output beside 5 links"
}

# An output that is a link: written where it points, the link kept, and the
# file it replaces keeps its mode.
case_output_link() {
  ffmpeg -nostdin -v error -i short.mp4 -c copy real.mkv
  chmod 640 real.mkv && ln -s real.mkv linked.mkv
  before=$(stat -c %i real.mkv)
  "$HUEVIDEO" -y short.mp4 linked.mkv 2>huevideo.err
  status=$?
  check "huevideo through an output link: $(cat huevideo.err)" '[ "$status" = 0 ]'
  check "the output link stays a link" '[ -L linked.mkv ] && [ "$(readlink linked.mkv)" = real.mkv ]'
  check "the file it points to keeps its mode 640: $(stat -c %a real.mkv)" '[ "$(stat -c %a real.mkv)" = 640 ]'
  check "the file it points to is a new file" '[ "$(stat -c %i real.mkv)" != "$before" ]'
  check "the file it points to holds the video" '[ "$(ffprobe -v error -count_frames -select_streams v \
    -show_entries stream=nb_read_frames -of csv=p=0 real.mkv)" = 25 ]'
}

# vfhost's names: .vfhost-PID-N.EXT, PID a Windows process id (a multiple
# of 4), N from 1.
case_links_vfhost() {
  echo keep >victim.txt
  for ext in png bgr; do
    for pid in $(seq 4 4 4096); do
      ln -s "$PWD/victim.txt" ".vfhost-$pid-1.$ext"
      ln -s "$PWD/victim.txt" ".vfhost-$pid-2.$ext"
    done
  done
  "$VFHOST" render "$MODULE" --picture 0 small.png o.png 2>vfhost.err
  status=$?
  check "vfhost render beside planted links: $(cat vfhost.err)" '[ "$status" = 0 ]'
  "$VFHOST" film "$MODULE" small.png f.bgr --frames 3 2>vfhost.err
  status=$?
  check "vfhost film beside planted links: $(cat vfhost.err)" '[ "$status" = 0 ]'
  check "vfhost: the victim is untouched" '[ "$(cat victim.txt)" = keep ]'
  check "vfhost: the outputs are plain files" '[ -f o.png ] && [ ! -L o.png ] && [ -f f.bgr ] && [ ! -L f.bgr ]'
  check "vfhost: the planted links are still links" '[ "$(find . -maxdepth 1 -type l -name ".vfhost-*" | wc -l)" = 4096 ]'
  echo "links: 2 vfhost outputs beside 2048 links each"
}

# ---- Ctrl-C typed on a terminal: the try ends within 2 s and leaves nothing.

try_ctrl_c() { # AT WHAT COMMAND...
  local at=$1 what=$2 result after status
  shift 2
  ctrl_c_after=- ctrl_c_status=- # (a try that does not end leaves them so)
  rm -f out.mkv f.bgr
  result=$(python3 "$TERMINAL" "$at" "$@" 2>terminal.out)
  read -r after status <<<"${result#ended }"
  check "$what, Ctrl-C at $at s: $result" '[ "${result%% *}" = ended ]' || return
  if [ "$after" != -1.00 ]; then
    check "$what, Ctrl-C at $at s: ended in $after s" 'within "$after" 2'
    check "$what, Ctrl-C at $at s: status $status" '[ "$status" = 130 ] || [ "$status" = 0 ]'
    echo "terminal: ended $after s after its Ctrl-C"
  else
    echo "terminal: ended before its Ctrl-C"
  fi
  check "$what, Ctrl-C at $at s: no output (status $status)" \
    '[ "$status" = 0 ] || { [ ! -e out.mkv ] && [ ! -e f.bgr ]; }'
  check "$what, Ctrl-C at $at s: nothing left: $(leftovers)" nothing_left
  check "$what, Ctrl-C at $at s: no host program left" no_host_program_left
  ctrl_c_after=$after ctrl_c_status=$status # for a case to check further
}

# EIGHTH: huevideo, Ctrl-C at that eighth of the whole job's length (measured first).
case_ctrl_c_huevideo() {
  start=$(now)
  "$HUEVIDEO" twelve.mp4 whole.mkv 2>/dev/null
  length=$(elapsed "$start")
  echo "terminal: the whole job takes $length s"
  try_ctrl_c "$(awk -v l="$length" -v k="$1" 'BEGIN { printf "%.2f", l * k / 8 }')" huevideo "$HUEVIDEO" twelve.mp4 out.mkv
}

# AT: with no server, so that the job's own program starts the services and the desktop.
case_ctrl_c_no_server() {
  stop_server
  try_ctrl_c "$1" "huevideo with no server" "$HUEVIDEO" twelve.mp4 out.mkv
}

case_ctrl_c_vfhost_film() { try_ctrl_c "$1" "vfhost film" "$VFHOST" film "$MODULE" still.png f.bgr --frames 100000; }

# AT FEEDER: vfhost render --raw into a file, its input from FEEDER (a
# command that ignores the Ctrl-C): `yes`, an endless stream its threads
# filter until the interrupt stops them; `sleep`, nothing at all, so that
# the program is held in a read and ends by the handler's bound.
case_ctrl_c_vfhost_raw() {
  local at=$1 feeder=$2
  try_ctrl_c "$at" "vfhost render --raw from $feeder" bash -c \
    'exec "$0" render "$1" --raw 640x360 - f.bgr < <(trap "" INT; echo "$BASHPID" >feeder.pid; exec $2)' \
    "$VFHOST" "$MODULE" "$feeder"
  check "vfhost render --raw from $feeder: at work until its Ctrl-C, then status 130 ($ctrl_c_after s, $ctrl_c_status)" \
    '[ "$ctrl_c_after" != -1.00 ] && [ "$ctrl_c_status" = 130 ]'
  [ -s feeder.pid ] && kill "$(cat feeder.pid)" 2>/dev/null
  return 0
}

# ---- A job beside a Wine program that never ends takes its usual time, and
# the prefix's own processes hold nothing of anyone's. The job starts first,
# a while after the last program (when a desktop that nothing holds up has
# ended), so that its program is the first to need the desktop; the other
# program starts while it runs.
case_beside() {
  # (long enough for the other program to start while the job's runs: 4 s
  # of it took 0.65 s here, and its program was gone before it was seen)
  make_clip in.mp4 320x240 20
  quiet_server() { "$WIN32/wine-run" cmd /c exit >/dev/null 2>&1; sleep 3; }
  quiet_server
  start=$(now)
  "$HUEVIDEO" in.mp4 alone.mkv 2>huevideo.err
  status=$?
  check "job alone: $(cat huevideo.err)" '[ "$status" = 0 ]'
  alone=$(elapsed "$start")
  quiet_server
  mkfifo never.fifo
  start=$(now)
  "$HUEVIDEO" in.mp4 beside.mkv 2>huevideo.err &
  job=$!
  wait_for "the job's vfhost.exe, while the job runs" 10 \
    '[ -n "$(wine_processes vfhost.exe)" ] || ! kill -0 "$job" 2>/dev/null'
  check "the job's vfhost.exe is up while the job runs (else this case shows nothing)" 'kill -0 "$job" 2>/dev/null'
  "$WIN32/wine-run" "$WIN32/bin/vfhost.exe" render hue.vft --raw 8x8 - - <never.fifo >/dev/null 2>&1 &
  never=$!
  exec 7>never.fifo
  # Held up past the limit, it is freed by ending the other program (after
  # the checks below, made while that program runs).
  limit=$(awk -v a="$alone" 'BEGIN { print a * 2 + 3 }')
  wait_for "the job beside a program that never ends, not held up ($alone s alone)" "$limit" \
    '! kill -0 "$job" 2>/dev/null'
  beside=$(elapsed "$start")
  echo "beside: the job took $alone s alone and $beside s beside a program that never ends"
  start=$(now)
  timeout 30 bash -c '"$0" info "$1" 2>&1 | cat >info.txt' "$VFHOST" "$MODULE"
  status=$?
  check "vfhost info | cat beside it ends ($(elapsed "$start") s)" '[ "$status" = 0 ]'
  # The desktop, the services and the keeper: /dev/null on 0, 1 and 2, and
  # a session other than the tests'.
  ours=$(ps -o sid= $$ | tr -d ' ')
  checked=0
  for pid in $(wine_processes); do
    wine_processes vfhost.exe | grep -qx "$pid" && continue # the program that never ends
    checked=$((checked + 1))
    name=$(tr '\0' ' ' <"/proc/$pid/cmdline" | cut -c1-60)
    for fd in 0 1 2; do
      # (The keeper's input is wine-run's note about it, whose lock it holds.)
      expected=/dev/null
      case "$fd $name" in "0 "*wine_desktop_keeper*) expected=$HUE_WINE_PREFIX/.desktop-keeper ;; esac
      check "$name: descriptor $fd is $expected ($(readlink "/proc/$pid/fd/$fd"))" \
        '[ "$(readlink "/proc/$pid/fd/$fd")" = "$expected" ]'
    done
    check "$name: a session of its own" '[ "$(ps -o sid= "$pid" | tr -d " ")" != "$ours" ]'
  done
  check "the desktop is among them" '[ -n "$(wine_processes "explorer.exe /desktop")" ]'
  echo "beside: $checked processes of the prefix checked"
  exec 7>&-
  wait "$job"
  status=$?
  check "job beside: $(cat huevideo.err)" '[ "$status" = 0 ]'
  wait "$never"
}

# ---- SIGNAL...: the server killed mid-job by each in turn (a server started
# again after one was lost, lost again): the job ends within 5 s with one
# line that says so, nothing is left, and no Wine process of that server
# lives on.
case_lost_server() {
  for sig in "$@"; do
    rm -f out.mkv
    "$WIN32/wine-run" cmd /c exit >/dev/null 2>&1
    "$HUEVIDEO" thirty.mp4 out.mkv 2>huevideo.err &
    job=$!
    wait_for "SIG$sig: the job's vfhost.exe" 10 '[ -n "$(wine_processes vfhost.exe)" ]'
    wait_for "SIG$sig: the job's temporary .out.mkv.part* begun" 10 'temporary_begun out.mkv'
    server=$(server_of_prefix)
    if ! check "SIG$sig: the prefix's one server is found: \"$server\" (the job's $(wine_processes vfhost.exe))" \
      '[ -n "$server" ] && [ "$(wc -w <<<"$server")" = 1 ] && kill -"$sig" $server'; then
      signal_child TERM "$job"
      wait "$job"
      continue
    fi
    start=$(now)
    wait "$job"
    status=$?
    took=$(elapsed "$start")
    check "server killed (SIG$sig): the job ends within 5 s ($took s)" 'within "$took" 5'
    check "server killed (SIG$sig): status $status" '[ "$status" = 1 ]'
    check "server killed (SIG$sig): one line: $(cat huevideo.err)" '[ "$(lines_of huevideo.err)" = 1 ]'
    check "server killed (SIG$sig): the line says so: $(cat huevideo.err)" 'grep -q "Wine server" huevideo.err'
    check "server killed (SIG$sig): nothing left: $(leftovers)" nothing_left
    check "server killed (SIG$sig): no output" '[ ! -e out.mkv ]'
    wait_for "server killed (SIG$sig): no Wine process of it left" 6 '[ -z "$(wine_processes)" ]' ||
      echo "still running: $(wine_processes)"
  done
  echo "lost_server: $# tries"
}

# ---- A 2 MB file system for the outputs: one line, nothing left.

small_disk() {
  mkdir small
  if ! mount -t tmpfs -o size=2m tmpfs small 2>/dev/null; then
    echo "full_disk: no tmpfs can be mounted here (not root): skipped"
    exit 77
  fi
  mounted=$WORK/small
}
# WHAT: fails with one line, the small disk left empty.
case_full_disk() {
  small_disk
  case $1 in
  "vfhost --raw from a file")
    ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240 -frames:v 40 -f rawvideo -pix_fmt bgr24 clip.bgr
    "$VFHOST" render "$MODULE" --raw 320x240 clip.bgr small/out.bgr 2>full.err ;;
  "vfhost --raw from a pipe")
    ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240 -frames:v 40 -f rawvideo -pix_fmt bgr24 clip.bgr
    "$VFHOST" render "$MODULE" --raw 320x240 - small/out.bgr <clip.bgr 2>full.err ;;
  "vfhost film") "$VFHOST" film "$MODULE" still.png small/f.bgr --frames 100 2>full.err ;;
  "vfhost film, its length unknown")
    "$VFHOST" film "$MODULE" still.png small/f.avi --fps 1000 --keys "0:0,0 99:10,10" 2>full.err ;;
  huevideo)
    ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=640x360:r=25" -t 10 -c:v ffv1 in.mkv
    "$HUEVIDEO" in.mkv small/out.mkv --crf 0 2>full.err ;;
  *) fail "full_disk: no try \"$1\""; return ;;
  esac
  status=$?
  check "$1: status $status" '[ "$status" = 1 ]'
  check "$1: one line: $(head -c 300 full.err)" '[ "$(lines_of full.err)" = 1 ]'
  check "$1: nothing left: $(ls -A small)" '[ -z "$(ls -A small)" ]'
}

# No room in /dev/shm for the frames' ring (a small one in a mount namespace
# of the job's own): the frames go through the pipes instead, to the same
# output.
case_no_room_for_ring() {
  unshare -m true 2>/dev/null || { echo "no_room_for_ring: no mount namespace here (not root): skipped"; exit 77; }
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=640x360:r=25" -t 1 -c:v libx264 -crf 18 short.mp4
  "$HUEVIDEO" short.mp4 ringed.mp4 --keys 0:37,-25 2>ringed.err
  status=$?
  check "huevideo beside a ring: $(cat ringed.err)" '[ "$status" = 0 ]'
  unshare -m sh -c 'mount -t tmpfs -o size=2m tmpfs /dev/shm && exec "$0" short.mp4 piped.mp4 --keys 0:37,-25' \
    "$HUEVIDEO" 2>piped.err
  status=$?
  check "huevideo without room for its ring: $(cat piped.err)" '[ "$status" = 0 ]'
  check "huevideo without room for its ring: the same frames" \
    '[ "$(ffmpeg -nostdin -v error -i piped.mp4 -f framemd5 - | md5sum)" = \
       "$(ffmpeg -nostdin -v error -i ringed.mp4 -f framemd5 - | md5sum)" ]'
}

# ---- TERM and HUP to the job's group and to the wrapper alone, at several
# moments: nothing left.

signal_job() { # SIGNAL AT GROUP|ALONE WHAT COMMAND...
  local sig=$1 at=$2 whom=$3 what=$4 status took
  shift 4
  rm -f out.mkv f.bgr
  setsid "$@" 2>job.err &
  local job=$!
  # (the moment itself is what the case is about: the signal comes AT s
  # into the job, whatever it is doing then)
  sleep "$at"
  if [ "$whom" = group ]; then kill -"$sig" -- -"$job"; else kill -"$sig" "$job"; fi
  local start
  start=$(now)
  wait "$job"
  status=$?
  took=$(elapsed "$start")
  local name="$what, SIG$sig to the $whom at $at s"
  check "$name: ended in $took s" 'within "$took" 3'
  check "$name: status $status" '[ "$status" != 0 ]'
  check "$name: nothing left: $(leftovers)" nothing_left
  check "$name: no output" '[ ! -e out.mkv ] && [ ! -e f.bgr ]'
  check "$name: no host program left" no_host_program_left
}
case_signal_huevideo() { signal_job "$1" "$2" group huevideo "$HUEVIDEO" forty.mp4 out.mkv; } # SIGNAL AT
case_signal_vfhost_film() { # SIGNAL AT GROUP|ALONE
  signal_job "$1" "$2" "$3" "vfhost film" "$VFHOST" film "$MODULE" still.png f.bgr --frames 100000
}

# SIGKILL leaves huevideo's hidden temporary, and the next job of that
# output removes it (but never a live job's).
case_killed_job_temporary() {
  "$HUEVIDEO" forty.mp4 out.mkv 2>/dev/null &
  job=$!
  wait_for "the job's temporary .out.mkv.part* begun" 30 'temporary_begun out.mkv'
  signal_child KILL "$job"
  wait "$job" 2>/dev/null
  no_host_program_left >/dev/null
  stale=$(leftovers | grep -m 1 '\.part[0-9]')
  check "SIGKILL leaves the hidden temporary (else this case shows nothing): \"$stale\"" \
    '[ -n "$stale" ] && [ -f "$stale" ]'
  # The sweep leaves one changed in the last two whole seconds (it may be a
  # starting job's): this one is let grow that old. (A file's change time
  # cannot be set back.)
  sleep 3
  # A live job of that output holds its own temporary all the while. (Both
  # are told to replace it: without -y the second to end would keep what
  # the first one wrote.)
  "$HUEVIDEO" -y forty.mp4 out.mkv 2>live.err &
  live=$!
  wait_for "the live job's own temporary beside $stale" 30 \
    '[ -n "$(leftovers | grep "\.part[0-9]" | grep -vxF "$stale")" ]'
  "$HUEVIDEO" -y forty.mp4 out.mkv 2>later.err
  status=$?
  check "a later job of the output: $(cat later.err)" '[ "$status" = 0 ]'
  check "the later job removed the killed job's temporary $stale" '[ ! -e "$stale" ]'
  wait "$live"
  status=$?
  check "the live job beside it kept its temporary and ended well: $(cat live.err)" '[ "$status" = 0 ]'
  check "nothing left: $(leftovers)" nothing_left
}

# ---- Refused before any work, and in one short line; an input is never
# replaced; an input that shrinks is found.

# OUTPUT: the input named again as the output (itself, ./, through a link,
# by its whole path).
case_onto_input() {
  local output=$1
  cp small.png kept.png
  ln -s small.png link.png
  [ "$output" != WHOLE ] || output=$WORK/small.png
  "$VFHOST" render "$MODULE" --picture 0 small.png "$output" 2>refused.err
  status=$?
  check "render onto its input as $output: status $status" '[ "$status" != 0 ]'
  check "render onto its input as $output: one line: $(cat refused.err)" '[ "$(lines_of refused.err)" = 1 ]'
  check "render onto its input as $output: the input is unchanged" 'cmp -s small.png kept.png'
}

case_raw_onto_itself() {
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=32x24 -frames:v 4 -f rawvideo -pix_fmt bgr24 raw.bgr
  cp raw.bgr raw-kept.bgr
  "$VFHOST" render "$MODULE" --raw 32x24 raw.bgr raw.bgr 2>refused.err
  status=$?
  check "a raw stream onto itself: status $status: $(cat refused.err)" '[ "$status" != 0 ]'
  check "a raw stream onto itself: unchanged" 'cmp -s raw.bgr raw-kept.bgr'
}

case_too_many_frames() {
  start=$(now)
  "$VFHOST" film "$MODULE" small.png f.bgr --frames 4294967295 2>refused.err
  status=$?
  took=$(elapsed "$start")
  check "film --frames 4294967295: status $status" '[ "$status" != 0 ]'
  check "film --frames 4294967295: refused at once ($took s)" 'within "$took" 20'
  check "film --frames 4294967295: one line: $(cat refused.err)" '[ "$(lines_of refused.err)" = 1 ]'
  check "film --frames 4294967295: nothing written" '[ ! -e f.bgr ] && nothing_left'
}

# Messages quote a short piece of a bad input.
case_too_many_keys() {
  python3 -c "print(' '.join('%d:10,10' % i for i in range(70000)))" >many.keys
  "$VFHOST" render "$MODULE" --keys @many.keys --picture 0 small.png o.png 2>refused.err
  check "70000 keys: the limit is named: $(cat refused.err)" 'grep -q "more than the host library holds" refused.err'
}

case_huge_bad_key_file() {
  head -c 20000000 /dev/zero | tr '\0' 7 >bad.keys
  "$VFHOST" render "$MODULE" --keys @bad.keys --picture 0 small.png o.png 2>refused.err
  check "a 20 MB bad key file: a short line ($(wc -c <refused.err) bytes)" '[ "$(wc -c <refused.err)" -lt 300 ]'
  check "a 20 MB bad key file: one line" '[ "$(lines_of refused.err)" = 1 ]'
}

case_huge_bad_frei0r_keys() {
  export FREI0R_PATH=$RELEASE/frei0r
  # (Through a script: a command line holds no word of 1 MB.)
  bad=$(head -c 1000000 /dev/zero | tr '\0' x)
  echo "split[a][b];[a]frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|$bad'[x];[b]frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|$bad'[y];[x][y]hstack" \
    >graph.txt
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=32x24 -frames:v 3 -filter_complex_script graph.txt -f null - \
    2>frei0r.err
  # (the same list in two instances is said once in the process)
  check "a 1 MB bad Keys string in two instances: one short line ($(wc -c <frei0r.err) bytes)" \
    '[ "$(grep -c "huesatkeys: parameter Keys" frei0r.err)" = 1 ] && [ "$(wc -c <frei0r.err)" -lt 1000 ]'
}

# PERCENT: an input cut while it is read, early and late (once the output's
# temporary holds that much of the whole): one line, no crash report,
# nothing left. (Cut at moments of the clock, the cuts came after the whole
# had been read on a fast machine, and the case showed nothing.)
written() { stat -c %s .vfhost-* 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; } # what the job's temporaries hold
case_input_cut() {
  local percent=$1 whole try early=0 status
  # A job whose reading runs ahead of its writing may have read the whole
  # input by the time PERCENT of its output is written (more often on a
  # loaded machine): it ends well with the whole output, which is right,
  # and the cut is tried again, up to five times.
  for try in 1 2 3 4 5; do
    rm -f shrinking.bgr cut.bgr cut.err
    ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=1280x720 -frames:v 240 -f rawvideo -pix_fmt bgr24 shrinking.bgr
    whole=$(stat -c %s shrinking.bgr)
    "$VFHOST" render "$MODULE" --threads 2 --raw 1280x720 shrinking.bgr cut.bgr 2>cut.err &
    job=$!
    wait_for "the output's temporary to hold $percent% of the frames, while the job runs" 60 \
      '! kill -0 "$job" 2>/dev/null || { [ -n "$(leftovers)" ] && [ "$(written)" -ge $((whole * percent / 100)) ]; }'
    truncate -s 5000000 shrinking.bgr
    wait "$job"
    status=$?
    [ "$status" = 0 ] && [ "$(stat -c %s cut.bgr 2>/dev/null)" = "$whole" ] || break
    early=$((early + 1))
  done
  echo "input cut at $percent%: $early tries whose job had read the whole input before the cut"
  local name="an input cut with $percent% written"
  check "$name: refused, status $status (in 5 tries every job read the whole before the cut)" '[ "$status" != 0 ]'
  check "$name: one line: $(head -c 400 cut.err)" '[ "$(lines_of cut.err)" = 1 ]'
  check "$name: no crash report" '! grep -qi "fault\|unhandled\|backtrace" cut.err'
  check "$name: nothing left: $(leftovers)" nothing_left
  check "$name: no output" '[ ! -e cut.bgr ]'
}

# ---- The runner


if [ "$CASE" = fixtures ]; then
  # The tree's prefix, which each case copies, made before they run.
  said=$("$WIN32/wine-run" cmd /c exit 2>&1 >/dev/null) ||
    fail "the tree's Wine prefix $WIN32/wineprefix cannot be made (status $?): $said"
  rm -rf "$FIXTURES"
  mkdir -p "$FIXTURES"
  cd "$FIXTURES" || exit 1
  pids=() names=()
  for recipe in $(declare -F | awk '$3 ~ /^fixture_/ { print $3 }'); do
    "$recipe" >"$recipe.log" 2>&1 &
    pids+=($!) names+=("$recipe")
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || fail "${names[$i]#fixture_}: $(cat "${names[$i]}.log")"
  done
  echo "reliability fixtures in $FIXTURES: $(ls | grep -v '\.log$' | tr '\n' ' ')"
  checks_result reliability.fixtures
  exit
fi

mapfile -t fields < <(row_fields "$CASE")
[ "${#fields[@]}" -ge 3 ] || { echo "job_borders: no case \"$CASE\" in $TABLE" >&2; exit 2; }
inputs=${fields[1]}
function=case_${fields[2]}
arguments=("${fields[@]:3}")
declare -F "$function" >/dev/null || { echo "job_borders: $CASE: no function $function" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/job_borders.$CASE.XXXXXX")
export HUE_WINE_PREFIX=$WORK/prefix
mounted=""
cleanup() {
  WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -k 2>/dev/null
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
# The prefix's own copy (tests/support/prefix_copy.sh).
[ -d "$WIN32/wineprefix/drive_c/windows" ] ||
  { echo "job_borders: $WIN32/wineprefix is missing: run the reliability.fixtures test first" >&2; exit 1; }
copy_prefix "$WIN32/wineprefix" "$HUE_WINE_PREFIX" ||
  { echo "job_borders: $CASE: the prefix could not be copied" >&2; exit 1; }
cd "$WORK" || exit 1
echo "reliability.$CASE: $function$(printf ' "%s"' "${arguments[@]}"), in $WORK"
for input in $inputs; do
  [ "$input" != - ] || continue
  [ -f "$FIXTURES/$input" ] ||
    { echo "reliability.$CASE: the fixture $input is missing: run the reliability.fixtures test first" >&2; exit 1; }
  cp "$FIXTURES/$input" .
  echo "input: $input ($(stat -c %s "$input") bytes, made by reliability.fixtures)"
done
"$WIN32/wine-run" cmd /c exit >/dev/null 2>&1
"$function" "${arguments[@]}"
if ! checks_result "reliability.$CASE"; then
  echo "rerun alone: ctest --test-dir $WIN32 -R '^reliability\\.$CASE\$' --output-on-failure"
  exit 1
fi
