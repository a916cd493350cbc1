#!/bin/bash
# A job at its borders: its files, its signals and the Wine processes under
# it. Each case runs in a Wine prefix of its own (a copy of the tree's), so
# that the servers it stops and kills are no other test's.
#   job_borders.sh CASE SOURCE_ROOT WIN32_BUILD NATIVE_BUILD RELEASE_BUILD
# (the release tree built the frei0r plug-in that ffmpeg loads)
# CASE: links, terminal, beside, lost_server, full_disk, signals, refusals.
# Every count of tries is printed, as "CASE: N tries ...".
set -u
CASE=$1 ROOT=$2 WIN32=$3 NATIVE=$4 RELEASE=$5
HUEVIDEO=$NATIVE/bin/huevideo
VFHOST=$ROOT/tools/vfhost
MODULE=$WIN32/bin/hue.vft
TERMINAL=$ROOT/tests/reliability/on_a_terminal.py
for tool in "$HUEVIDEO" "$WIN32/bin/vfhost.exe" "$WIN32/wine-run"; do
  [ -x "$tool" ] || [ -f "$tool" ] || { echo "job_borders: $tool is missing: run tools/build.sh" >&2; exit 1; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/job_borders.XXXXXX")
export HUE_WINE_PREFIX=$WORK/prefix VFHOST_BUILD=$WIN32
mounted=""
cleanup() {
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
cp -a "$WIN32/wineprefix" "$HUE_WINE_PREFIX" 2>/dev/null || exit 1
rm -f "$HUE_WINE_PREFIX"/.desktop-*
cd "$WORK" || exit 1

failures=0
check() { # check WHAT COMMAND...: counts a failure when the command fails
  local what=$1
  shift
  if ! "$@"; then echo "FAILED: $what"; failures=$((failures + 1)); fi
}
finish() {
  [ "$failures" = 0 ] && echo "$CASE: all checks passed"
  exit $((failures > 0))
}
now() { date +%s.%N; }
# elapsed START: seconds since START, to the hundredth.
elapsed() { printf '%.2f' "$(echo "$(now) - $1" | bc)"; }
within() { [ "$(echo "$1 <= $2" | bc)" = 1 ]; } # within SECONDS LIMIT
not() { ! "$@"; }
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
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in */wine | */wine-preloader) echo "$pid" ;; esac
  done
}
no_host_program_left() { # waits up to 5 s for the prefix's vfhost.exe processes to end
  local _
  for _ in $(seq 50); do
    [ -z "$(wine_processes vfhost.exe)" ] && return 0
    sleep 0.1
  done
  echo "still running: $(wine_processes vfhost.exe)"
  return 1
}
stop_server() { WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null; WINEPREFIX=$HUE_WINE_PREFIX wineserver -w; }
# Anything a job leaves beside its output: huevideo's and vfhost's temporaries.
leftovers() { ls -A "${1:-.}" | grep -E '\.part[0-9]|^\.vfhost-'; }
nothing_left() { [ -z "$(leftovers "$@")" ]; }

make_clip() { # NAME SIZE SECONDS
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=$2:r=25" -t "$3" -pix_fmt yuv420p "$1"
}
"$WIN32/wine-run" cmd /c exit >/dev/null 2>&1

case $CASE in
links)
  # Links planted at every name a temporary may take: the victim is never
  # written, the links stay links, the outputs are plain files.
  make_clip in.mp4 160x120 1
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=64x48 -frames:v 1 in.png
  echo keep >victim.txt
  for output in out.mkv out.png; do
    rm -f victim-new.txt
    # huevideo's names: .NAME.partPID and .NAME.partPID-N, PID its own.
    bash -c 'for n in "" -1 -2 -3; do ln -s "$PWD/victim.txt" ".$1.part$$$n"; done
             ln -s "$PWD/victim-new.txt" ".$1.part$$-4"; exec "$0" in.mp4 "$1"' "$HUEVIDEO" "$output" 2>huevideo.err
    status=$?
    check "huevideo $output beside planted links: $(cat huevideo.err)" [ "$status" = 0 ]
    check "huevideo $output: the victim is untouched" [ "$(cat victim.txt)" = keep ]
    check "huevideo $output: no file made through a dangling link" [ ! -e victim-new.txt ]
    check "huevideo $output: the output is a plain file" [ -f "$output" ] && [ ! -L "$output" ]
    check "huevideo $output: the planted links are still links" [ "$(find . -maxdepth 1 -type l -name ".$output.part*" | wc -l)" = 5 ]
    find . -maxdepth 1 -type l -name ".$output.part*" -delete
  done
  # An output that is a link: written where it points, the link kept, and
  # the file it replaces keeps its mode.
  cp out.mkv real.mkv && chmod 640 real.mkv && ln -s real.mkv linked.mkv
  before=$(stat -c %i real.mkv)
  "$HUEVIDEO" -y in.mp4 linked.mkv 2>huevideo.err
  status=$?
  check "huevideo through an output link: $(cat huevideo.err)" [ "$status" = 0 ]
  check "the output link stays a link" [ -L linked.mkv ] && [ "$(readlink linked.mkv)" = real.mkv ]
  check "the file it points to keeps its mode 640: $(stat -c %a real.mkv)" [ "$(stat -c %a real.mkv)" = 640 ]
  check "the file it points to is a new file" [ "$(stat -c %i real.mkv)" != "$before" ]
  check "the file it points to holds the video" [ "$(ffprobe -v error -count_frames -select_streams v \
    -show_entries stream=nb_read_frames -of csv=p=0 real.mkv)" = 25 ]
  # vfhost's names: .vfhost-PID-N.EXT, PID a Windows process id (a multiple
  # of 4), N from 1.
  for ext in png bgr; do
    for pid in $(seq 4 4 4096); do
      ln -s "$PWD/victim.txt" ".vfhost-$pid-1.$ext"
      ln -s "$PWD/victim.txt" ".vfhost-$pid-2.$ext"
    done
  done
  "$VFHOST" render "$MODULE" --picture 0 in.png o.png 2>vfhost.err
  status=$?
  check "vfhost render beside planted links: $(cat vfhost.err)" [ "$status" = 0 ]
  "$VFHOST" film "$MODULE" in.png f.bgr --frames 3 2>vfhost.err
  status=$?
  check "vfhost film beside planted links: $(cat vfhost.err)" [ "$status" = 0 ]
  check "vfhost: the victim is untouched" [ "$(cat victim.txt)" = keep ]
  check "vfhost: the outputs are plain files" [ -f o.png ] && [ ! -L o.png ] && [ -f f.bgr ] && [ ! -L f.bgr ]
  check "vfhost: the planted links are still links" [ "$(find . -maxdepth 1 -type l -name '.vfhost-*' | wc -l)" = 4096 ]
  echo "links: 2 huevideo outputs beside 5 links each, 2 vfhost outputs beside 2048 links each"
  finish
  ;;

terminal)
  # Ctrl-C typed on a terminal over the whole length of a job: every try
  # ends within 2 s and leaves nothing. Some tries start with no server, so
  # that the job's own program starts the services and the desktop.
  make_clip in.mp4 640x360 12
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240 -frames:v 1 in.png
  start=$(now)
  "$HUEVIDEO" in.mp4 whole.mkv 2>/dev/null
  length=$(elapsed "$start")
  echo "terminal: the whole job takes $length s"
  tries=0 slowest=0
  try_ctrl_c() { # AT WHAT COMMAND...
    local at=$1 what=$2 result after status
    shift 2
    rm -f out.mkv f.bgr
    result=$(python3 "$TERMINAL" "$at" "$@" 2>terminal.out)
    tries=$((tries + 1))
    read -r after status <<<"${result#ended }"
    check "$what, Ctrl-C at $at s: $result" [ "${result%% *}" = ended ]
    [ "${result%% *}" = ended ] || return
    if [ "$after" != -1.00 ]; then
      check "$what, Ctrl-C at $at s: ended in $after s" within "$after" 2
      check "$what, Ctrl-C at $at s: status $status" [ "$status" = 130 -o "$status" = 0 ]
      within "$after" "$slowest" || slowest=$after
    fi
    [ "$status" = 0 ] || check "$what, Ctrl-C at $at s: no output" [ ! -e out.mkv ] && [ ! -e f.bgr ]
    check "$what, Ctrl-C at $at s: nothing left: $(leftovers)" nothing_left
    check "$what, Ctrl-C at $at s: no host program left" no_host_program_left
  }
  for k in $(seq 1 8); do
    try_ctrl_c "$(echo "scale=2; $length * $k / 8" | bc)" huevideo "$HUEVIDEO" in.mp4 out.mkv
  done
  for at in 0.5 2; do
    stop_server
    try_ctrl_c "$at" "huevideo with no server" "$HUEVIDEO" in.mp4 out.mkv
  done
  for at in 1 2; do
    try_ctrl_c "$at" "vfhost film" "$VFHOST" film "$MODULE" in.png f.bgr --frames 100000
  done
  echo "terminal: $tries tries, the slowest ended $slowest s after its Ctrl-C"
  finish
  ;;

beside)
  # A job beside a Wine program that never ends takes its usual time, and
  # the prefix's own processes hold nothing of anyone's. The job starts
  # first, a while after the last program (when a desktop that nothing
  # holds up has ended), so that its program is the first to need the
  # desktop; the other program starts while it runs.
  make_clip in.mp4 320x240 4
  quiet_server() { "$WIN32/wine-run" cmd /c exit >/dev/null 2>&1; sleep 3; }
  quiet_server
  start=$(now)
  "$HUEVIDEO" in.mp4 alone.mkv 2>huevideo.err
  status=$?
  check "job alone: $(cat huevideo.err)" [ "$status" = 0 ]
  alone=$(elapsed "$start")
  quiet_server
  mkfifo never.fifo
  start=$(now)
  "$HUEVIDEO" in.mp4 beside.mkv 2>huevideo.err &
  job=$!
  for _ in $(seq 200); do [ -n "$(wine_processes vfhost.exe)" ] && break; sleep 0.05; done
  "$WIN32/wine-run" "$WIN32/bin/vfhost.exe" render hue.vft --raw 8x8 - - <never.fifo >/dev/null 2>&1 &
  never=$!
  exec 7>never.fifo
  # Held up past the limit, it is freed by ending the other program (after
  # the checks below, made while that program runs).
  limit=$(echo "$alone * 2 + 3" | bc)
  while kill -0 "$job" 2>/dev/null && within "$(elapsed "$start")" "$limit"; do sleep 0.1; done
  beside=$(elapsed "$start")
  check "the job beside a program that never ends is not held up (still running after $beside s, $alone s alone)" \
    not kill -0 "$job" 2>/dev/null
  echo "beside: the job took $alone s alone and $beside s beside a program that never ends"
  start=$(now)
  timeout 30 bash -c '"$0" info "$1" 2>&1 | cat >info.txt' "$VFHOST" "$MODULE"
  status=$?
  check "vfhost info | cat beside it ends ($(elapsed "$start") s)" [ "$status" = 0 ]
  # The desktop, the services and the keeper: /dev/null on 0, 1 and 2, and
  # a session other than the tests'.
  ours=$(ps -o sid= $$ | tr -d ' ')
  checked=0
  for pid in $(wine_processes); do
    wine_processes vfhost.exe | grep -qx "$pid" && continue # the program that never ends
    checked=$((checked + 1))
    name=$(tr '\0' ' ' <"/proc/$pid/cmdline" | cut -c1-60)
    for fd in 0 1 2; do
      check "$name: descriptor $fd is /dev/null ($(readlink "/proc/$pid/fd/$fd"))" \
        [ "$(readlink "/proc/$pid/fd/$fd")" = /dev/null ]
    done
    check "$name: a session of its own" [ "$(ps -o sid= "$pid" | tr -d ' ')" != "$ours" ]
  done
  check "the desktop is among them" [ -n "$(wine_processes 'explorer.exe /desktop')" ]
  echo "beside: $checked processes of the prefix checked"
  exec 7>&-
  wait "$job"
  status=$?
  check "job beside: $(cat huevideo.err)" [ "$status" = 0 ]
  wait "$never"
  finish
  ;;

lost_server)
  # The server killed mid-job: the job ends within 5 s with one line that
  # says so, nothing is left, and no Wine process of that server lives on.
  make_clip in.mp4 640x360 30
  tries=0
  for sig in SEGV KILL SEGV; do
    rm -f out.mkv
    "$WIN32/wine-run" cmd /c exit >/dev/null 2>&1
    "$HUEVIDEO" in.mp4 out.mkv 2>huevideo.err &
    job=$!
    for _ in $(seq 100); do [ -n "$(wine_processes vfhost.exe)" ] && break; sleep 0.1; done
    sleep 0.5
    kill -"$sig" "$(server_of_prefix)"
    start=$(now)
    wait "$job"
    status=$?
    took=$(elapsed "$start")
    tries=$((tries + 1))
    check "server killed (SIG$sig): the job ends within 5 s ($took s)" within "$took" 5
    check "server killed (SIG$sig): status $status" [ "$status" = 1 ]
    check "server killed (SIG$sig): one line: $(cat huevideo.err)" [ "$(lines_of huevideo.err)" = 1 ]
    check "server killed (SIG$sig): the line says so: $(cat huevideo.err)" grep -q "Wine server" huevideo.err
    check "server killed (SIG$sig): nothing left: $(leftovers)" nothing_left
    check "server killed (SIG$sig): no output" [ ! -e out.mkv ]
    for _ in $(seq 60); do [ -z "$(wine_processes)" ] && break; sleep 0.1; done
    check "server killed (SIG$sig): no Wine process of it left: $(wine_processes)" [ -z "$(wine_processes)" ]
  done
  echo "lost_server: $tries tries"
  finish
  ;;

full_disk)
  # A 2 MB file system for the outputs: one line, nothing left.
  mkdir small
  if ! mount -t tmpfs -o size=2m tmpfs small 2>/dev/null; then
    echo "full_disk: no tmpfs can be mounted here (not root): skipped"
    exit 77
  fi
  mounted=$WORK/small
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240 -frames:v 40 -f rawvideo -pix_fmt bgr24 clip.bgr
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240 -frames:v 1 in.png
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=640x360:r=25" -t 10 -c:v ffv1 in.mkv
  try_full() { # WHAT COMMAND...: fails with one line, the small disk left empty
    local what=$1
    shift
    "$@" 2>full.err
    local status=$?
    check "$what: status $status" [ "$status" = 1 ]
    check "$what: one line: $(head -c 300 full.err)" [ "$(lines_of full.err)" = 1 ]
    check "$what: nothing left: $(ls -A small)" [ -z "$(ls -A small)" ]
  }
  try_full "vfhost --raw from a file" "$VFHOST" render "$MODULE" --raw 320x240 clip.bgr small/out.bgr
  try_full "vfhost --raw from a pipe" bash -c '"$0" render "$1" --raw 320x240 - small/out.bgr <clip.bgr' \
    "$VFHOST" "$MODULE"
  try_full "vfhost film" "$VFHOST" film "$MODULE" in.png small/f.bgr --frames 100
  try_full "vfhost film, its length unknown" "$VFHOST" film "$MODULE" in.png small/f.avi --fps 1000 \
    --keys "0:0,0 99:10,10"
  try_full "huevideo" "$HUEVIDEO" in.mkv small/out.mkv --crf 0
  # No room in /dev/shm for the frames' ring (a small one in a mount
  # namespace of the job's own): the frames go through the pipes instead,
  # to the same output.
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=640x360:r=25" -t 1 -c:v libx264 -crf 18 short.mp4
  "$HUEVIDEO" short.mp4 ringed.mp4 --keys 0:37,-25 2>ringed.err
  status=$?
  check "huevideo beside a ring: $(cat ringed.err)" [ "$status" = 0 ]
  unshare -m sh -c 'mount -t tmpfs -o size=2m tmpfs /dev/shm && exec "$0" short.mp4 piped.mp4 --keys 0:37,-25' \
    "$HUEVIDEO" 2>piped.err
  status=$?
  check "huevideo without room for its ring: $(cat piped.err)" [ "$status" = 0 ]
  check "huevideo without room for its ring: the same frames" \
    [ "$(ffmpeg -nostdin -v error -i piped.mp4 -f framemd5 - | md5sum)" = \
      "$(ffmpeg -nostdin -v error -i ringed.mp4 -f framemd5 - | md5sum)" ]
  echo "full_disk: 6 tries"
  finish
  ;;

signals)
  # TERM and HUP to the job's group and to the wrapper alone, at several
  # moments: nothing left. SIGKILL leaves huevideo's hidden temporary, and
  # the next job of that output removes it (but never a live job's). The
  # clip is long enough that the last moment comes well before the job's
  # end (about 1.5 s for 12 s of it on a 15-processor machine).
  make_clip in.mp4 640x360 40
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240 -frames:v 1 in.png
  tries=0
  signal_job() { # SIGNAL AT GROUP|ALONE WHAT COMMAND...
    local sig=$1 at=$2 whom=$3 what=$4 status took
    shift 4
    rm -f out.mkv f.bgr
    setsid "$@" 2>job.err &
    local job=$!
    sleep "$at"
    if [ "$whom" = group ]; then kill -"$sig" -- -"$job"; else kill -"$sig" "$job"; fi
    local start
    start=$(now)
    wait "$job"
    status=$?
    took=$(elapsed "$start")
    tries=$((tries + 1))
    local name="$what, SIG$sig to the $whom at $at s"
    check "$name: ended in $took s" within "$took" 3
    check "$name: status $status" [ "$status" != 0 ]
    check "$name: nothing left: $(leftovers)" nothing_left
    check "$name: no output" [ ! -e out.mkv ] && [ ! -e f.bgr ]
    check "$name: no host program left" no_host_program_left
  }
  for sig in TERM HUP; do
    for at in 0.3 0.8 1.3; do
      signal_job "$sig" "$at" group huevideo "$HUEVIDEO" in.mp4 out.mkv
    done
    for whom in group alone; do
      for at in 1 2; do
        signal_job "$sig" "$at" "$whom" "vfhost film" "$VFHOST" film "$MODULE" in.png f.bgr --frames 100000
      done
    done
  done
  # SIGKILL, then a later job of the same output.
  "$HUEVIDEO" in.mp4 out.mkv 2>/dev/null &
  job=$!
  sleep 0.8
  kill -KILL "$job"
  wait "$job" 2>/dev/null
  tries=$((tries + 1))
  no_host_program_left >/dev/null
  stale=$(leftovers)
  check "SIGKILL leaves the hidden temporary (else this case shows nothing)" [ -n "$stale" ]
  # (one changed in the last two whole seconds may be a starting job's, and is left)
  sleep 3
  # A live job of that output holds its own temporary all the while. (Both
  # are told to replace it: without -y the second to end would keep what
  # the first one wrote.)
  "$HUEVIDEO" -y in.mp4 out.mkv 2>live.err &
  live=$!
  sleep 0.5
  "$HUEVIDEO" -y in.mp4 out.mkv 2>later.err
  status=$?
  check "a later job of the output: $(cat later.err)" [ "$status" = 0 ]
  check "the later job removed the killed job's temporary $stale" [ ! -e "$stale" ]
  wait "$live"
  status=$?
  check "the live job beside it kept its temporary and ended well: $(cat live.err)" [ "$status" = 0 ]
  check "nothing left: $(leftovers)" nothing_left
  echo "signals: $tries tries"
  finish
  ;;

refusals)
  # Refused before any work, and in one short line; an input is never
  # replaced; an input that shrinks is found.
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=64x48 -frames:v 1 in.png
  cp in.png kept.png
  ln -s in.png link.png
  for output in in.png ./in.png link.png "$WORK/in.png"; do
    "$VFHOST" render "$MODULE" --picture 0 in.png "$output" 2>refused.err
    check "render onto its input as $output: status $?" [ $? != 0 ]
    check "render onto its input as $output: one line: $(cat refused.err)" [ "$(lines_of refused.err)" = 1 ]
    check "render onto its input as $output: the input is unchanged" cmp -s in.png kept.png
  done
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=32x24 -frames:v 4 -f rawvideo -pix_fmt bgr24 raw.bgr
  cp raw.bgr raw-kept.bgr
  "$VFHOST" render "$MODULE" --raw 32x24 raw.bgr raw.bgr 2>refused.err
  check "a raw stream onto itself: status $?" [ $? != 0 ]
  check "a raw stream onto itself: unchanged" cmp -s raw.bgr raw-kept.bgr
  start=$(now)
  "$VFHOST" film "$MODULE" in.png f.bgr --frames 4294967295 2>refused.err
  check "film --frames 4294967295: status $?" [ $? != 0 ]
  check "film --frames 4294967295: refused at once ($(elapsed "$start") s)" within "$(elapsed "$start")" 20
  check "film --frames 4294967295: one line: $(cat refused.err)" [ "$(lines_of refused.err)" = 1 ]
  check "film --frames 4294967295: nothing written" [ ! -e f.bgr ] && nothing_left
  # Messages quote a short piece of a bad input.
  python3 -c "print(' '.join('%d:10,10' % i for i in range(70000)))" >many.keys
  "$VFHOST" render "$MODULE" --keys @many.keys --picture 0 in.png o.png 2>refused.err
  check "70000 keys: the limit is named: $(cat refused.err)" grep -q "more than the host library holds" refused.err
  head -c 20000000 /dev/zero | tr '\0' 7 >bad.keys
  "$VFHOST" render "$MODULE" --keys @bad.keys --picture 0 in.png o.png 2>refused.err
  check "a 20 MB bad key file: a short line ($(wc -c <refused.err) bytes)" [ "$(wc -c <refused.err)" -lt 300 ]
  check "a 20 MB bad key file: one line" [ "$(lines_of refused.err)" = 1 ]
  export FREI0R_PATH=$RELEASE/frei0r
  # (Through a script: a command line holds no word of 1 MB.)
  bad=$(head -c 1000000 /dev/zero | tr '\0' x)
  echo "split[a][b];[a]frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|$bad'[x];[b]frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|$bad'[y];[x][y]hstack" \
    >graph.txt
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=32x24 -frames:v 3 -filter_complex_script graph.txt -f null - \
    2>frei0r.err
  check "a 1 MB bad Keys string in two instances: two short lines ($(wc -c <frei0r.err) bytes)" \
    [ "$(grep -c 'huesatkeys: parameter Keys' frei0r.err)" = 2 ] && [ "$(wc -c <frei0r.err)" -lt 1000 ]
  # An input cut while it is read, early and late: one line, no crash
  # report, nothing left.
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=1280x720 -frames:v 240 -f rawvideo -pix_fmt bgr24 big.bgr
  for at in 0.2 0.6 1.0; do
    cp big.bgr shrinking.bgr
    rm -f cut.bgr # an earlier cut that came too late wrote it whole
    "$VFHOST" render "$MODULE" --threads 2 --raw 1280x720 shrinking.bgr cut.bgr 2>cut.err &
    job=$!
    sleep "$at"
    truncate -s 5000000 shrinking.bgr
    wait "$job"
    status=$?
    if [ "$status" = 0 ]; then
      echo "refusals: the input cut at $at s was read whole before the cut"
      continue
    fi
    check "an input cut at $at s: one line: $(head -c 400 cut.err)" [ "$(lines_of cut.err)" = 1 ]
    check "an input cut at $at s: no crash report" not grep -qi "fault\|unhandled\|backtrace" cut.err
    check "an input cut at $at s: nothing left: $(leftovers)" nothing_left
    check "an input cut at $at s: no output" [ ! -e cut.bgr ]
  done
  echo "refusals: 3 cut inputs"
  finish
  ;;

*)
  echo "job_borders: unknown case $CASE" >&2
  exit 2
  ;;
esac
