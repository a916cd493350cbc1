#!/bin/bash
# tools/vfhost as a Linux user runs it, in a Wine prefix of its own where no
# server runs yet: its pipes end with the program, two jobs at once both
# succeed, names in any script pass from Linux, edit without a display says
# so, and a command line Windows cannot hold is refused with a way out.
# Usage: wrapper_test.sh SOURCE_ROOT BUILD_TREE NATIVE_BUILD_TREE
# (the native tree's pixel model checks what a render wrote)
set -u
ROOT=$1 BUILD=$2 NATIVE=$3
WORK=$(mktemp -d)
export HUE_WINE_PREFIX=$WORK/prefix VFHOST_BUILD=$BUILD
# The servers killed here on purpose are not the suite's reruns: this test
# counts its own.
export HUE_WINE_RERUN_LOG=$WORK/reruns.txt
VFHOST=$ROOT/tools/vfhost
MODULE=$BUILD/bin/hue.vft
. "$(dirname "$0")/../../support/checks.sh"
cleanup() {
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

ffmpeg -v error -f lavfi -i testsrc2=s=32x24 -frames:v 1 "$WORK/in.png" || exit 1

# The prefix is made, then its server stopped: each case below starts with
# no server running.
"$BUILD/wine-run" cmd /c exit >/dev/null 2>&1
stop_server() { # (bounded: a program left of a boot would keep the server up for ever)
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null
  WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -w || fail "the prefix's server did not end within 30 s of -k"
}
stop_server

# The pipe ends with the program: cat sees its end of file.
timeout 60 bash -c '"$0" info "$1" 2>&1 | cat >"$2"' "$VFHOST" "$MODULE" "$WORK/info.txt"
status=$?
check "vfhost 2>&1 | cat ends with no server running (status $status)" '[ "$status" = 0 ]'
check "info printed through the pipe" 'grep -q "1 filter" "$WORK/info.txt"'

# Two jobs at once in one prefix, no server running at the start.
stop_server
timeout 120 "$VFHOST" render "$MODULE" --picture 0 "$WORK/in.png" "$WORK/a.png" 2>"$WORK/a.err" &
first=$!
timeout 120 "$VFHOST" render "$MODULE" --picture 5 "$WORK/in.png" "$WORK/b.png" 2>"$WORK/b.err" &
second=$!
wait $first
status=$?
check "first of two jobs at once: $(cat "$WORK/a.err")" '[ "$status" = 0 ]'
wait $second
status=$?
check "second of two jobs at once: $(cat "$WORK/b.err")" '[ "$status" = 0 ]'
check "both outputs written" '[ -s "$WORK/a.png" ] && [ -s "$WORK/b.png" ]'

# Names in any script, given as Linux paths.
for name in "中文檔名" "café crème" "日本語ファイル" "한국어" "😀 emoji"; do
  cp "$WORK/in.png" "$WORK/$name.png"
  timeout 60 "$VFHOST" render "$MODULE" --picture 5 "$WORK/$name.png" "$WORK/o $name.png" 2>"$WORK/names.err"
  status=$?
  check "render $name: $(cat "$WORK/names.err")" '[ "$status" = 0 ]'
  check "render $name: same result as under a plain name" 'cmp -s "$WORK/o $name.png" "$WORK/b.png"'
  timeout 60 "$VFHOST" film "$MODULE" "$WORK/$name.png" "$WORK/f $name.avi" 2>"$WORK/names.err"
  status=$?
  check "film $name: $(cat "$WORK/names.err")" '[ "$status" = 0 ]'
  frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 \
    "$WORK/f $name.avi")
  check "film $name holds its 10 frames (ffprobe: $frames)" '[ "$frames" = 10 ]'
done

# edit without a display: a message of its own, not a cancel.
message=$(DISPLAY= timeout 60 "$VFHOST" edit "$MODULE" 2>&1 >/dev/null)
status=$?
check "edit without a display: status 1, not $status" '[ "$status" = 1 ]'
check "edit without a display says so: $message" '[ "$message" = \
  "vfhost: edit: there is no display to show the settings dialog on (under Wine, set DISPLAY to an X display)" ]'

# A key list longer than a Windows command line.
keys=$(for i in $(seq 0 5999); do printf '%d:1,1 ' "$i"; done)
message=$("$VFHOST" render "$MODULE" --keys "$keys" --picture 0 "$WORK/in.png" "$WORK/long.png" 2>&1)
status=$?
check "a command line past the limit is refused: status $status" '[ "$status" != 0 ]'
# The line whole, its counts read out of it: the whole command line's
# length past the limit, the key list's its own.
counts=$(sed -n 's/^vfhost: the command line is \([0-9]*\) characters long, past the 32767 that Windows allows: the key list after --keys (\([0-9]*\) characters); put it in a file and give --keys @FILE$/\1 \2/p' <<<"$message")
read -r whole_length keys_length <<<"$counts"
check "... naming --keys @FILE: $message" '[ -n "$counts" ]'
check "... the key list's length, ${keys_length:-none}, is the ${#keys} characters given" '[ "${keys_length:-}" = "${#keys}" ]'
check "... the whole line's, ${whole_length:-none}, more than both the limit and the key list" \
  '[ "${whole_length:-0}" -gt 32767 ] && [ "${whole_length:-0}" -gt "${#keys}" ]'
check "... in one line" '[ "$(wc -l <<<"$message")" = 1 ]'
check "... and nothing written" '[ ! -e "$WORK/long.png" ]'
printf '%s' "$keys" >"$WORK/keys.txt"
timeout 60 "$VFHOST" render "$MODULE" --keys "@$WORK/keys.txt" --picture 0 "$WORK/in.png" "$WORK/long.png" \
  2>"$WORK/long.err"
status=$?
check "the same key list from a file: status $status: $(cat "$WORK/long.err")" '[ "$status" = 0 ]'
# Every key is 1,1: the picture is the model's at hue 1 and saturation 1.
ffmpeg -v error -i "$WORK/in.png" -f rawvideo -pix_fmt bgr24 "$WORK/in.bgr"
ffmpeg -v error -i "$WORK/long.png" -f rawvideo -pix_fmt bgr24 "$WORK/long.bgr"
check "the same key list from a file: the picture is the model's at 1,1" \
  '"$NATIVE/bin/e2e_native_reference" 32x24 "0:1,1" "$WORK/in.bgr" "$WORK/long.bgr"'

# A server that crashes under a program: the program, left waiting on it, is
# ended with one line, or runs once more with a new server where the caller
# allows it (HUE_WINE_RERUN_ON_CRASH=1) and the crash is shown by the core
# dump the server leaves (HUE_WINE_SERVER_CORES=1). The program is cmd's
# pause, which waits for a line on its input, after a word that says the run
# started. Without core dumps there is no rerun.
export HUE_WINE_SERVER_CORES=1
prefix_server() { # the prefix's server process
  for pid in $(pgrep '^wineserver'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$HUE_WINE_PREFIX" && echo "$pid"
  done
}
runs() { grep -o started "$WORK/pause.out" | wc -l; } # how many runs have started
for rerun in 0 1; do
  stop_server
  rm -f "$WORK/in.fifo" "$WORK/pause.out"
  mkfifo "$WORK/in.fifo"
  HUE_WINE_RERUN_ON_CRASH=$rerun timeout 120 "$BUILD/wine-run" cmd /c "echo started& pause" <"$WORK/in.fifo" \
    >"$WORK/pause.out" 2>"$WORK/pause.err" &
  job=$!
  exec 7>"$WORK/in.fifo"
  wait_for "crash, rerun=$rerun: the program to start" 30 '[ "$(runs)" -ge 1 ]'
  kill -SEGV "$(prefix_server)"
  # (Wine's server works in a folder named in the prefix and by its inode.)
  core=/tmp/$(cat "$HUE_WINE_PREFIX/wineserver")/server-$(printf '%x-%x' $(stat -c '%d %i' "$HUE_WINE_PREFIX"))/core
  if [ "$rerun" = 1 ]; then
    wait_for "crash, rerun=1: the program to run again" 30 '[ "$(runs)" -ge 2 ]'
    echo >&7
  fi
  exec 7>&-
  wait $job
  status=$?
  err=$(grep -v '^Killed$' "$WORK/pause.err")
  if [ "$rerun" = 1 ]; then
    check "crash, rerun=1: the second run ends well (status $status)" '[ "$status" = 0 ]'
    check "crash, rerun=1 is counted: $(cat "$WORK/reruns.txt" 2>/dev/null)" '[ "$(cat "$WORK/reruns.txt" 2>/dev/null)" = \
      "wine-run: cmd ran again: its Wine server crashed under it ($core)" ]'
    check "crash, rerun=1 says so: $err" '[ "$err" = \
      "wine-run: the Wine server stopped under cmd (it crashed: its core dump is $core); running cmd again on a new server" ]'
  else
    # (124: ended by the timeout, not by wine-run)
    check "crash, rerun=0: the program is ended (status $status)" '[ "$status" != 0 ] && [ "$status" != 124 ]'
    check "crash, rerun=0 says so: $err" '[ "$err" = \
      "wine-run: the Wine server stopped under cmd (it crashed: its core dump is $core); cmd was ended" ]'
  fi
  rm -f "$core"
done
unset HUE_WINE_SERVER_CORES
# Killed from outside (no core dump), the program ends even where a rerun
# is allowed: nothing shows a cause but a kill.
stop_server
rm -f "$WORK/in.fifo" "$WORK/pause.out"
mkfifo "$WORK/in.fifo"
HUE_WINE_RERUN_ON_CRASH=1 timeout 120 "$BUILD/wine-run" cmd /c "echo started& pause" <"$WORK/in.fifo" \
  >"$WORK/pause.out" 2>"$WORK/pause.err" &
job=$!
exec 7>"$WORK/in.fifo"
wait_for "killed: the program to start" 30 '[ "$(runs)" -ge 1 ]'
kill -KILL "$(prefix_server)"
exec 7>&-
wait $job
status=$?
err=$(grep -v '^Killed$' "$WORK/pause.err")
check "killed, rerun allowed: the program is ended (status $status), once ($(runs) runs)" \
  '[ "$status" = 1 ] && [ "$(runs)" = 1 ]'
check "killed, rerun allowed, says so: $err" '[ "$err" = \
  "wine-run: the Wine server stopped under cmd (it was killed or it crashed); cmd was ended" ]'

checks_result hostapp.Wrapper
