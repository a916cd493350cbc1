#!/bin/bash
# A prefix's Wine over a few jobs, in a copy of the tree's prefix: a job
# started without a display leaves a desktop without one, and the next job
# with a display gets a new server whose desktop is on that display (once
# no job runs on the old one); a job within the warm time reuses the server;
# after the warm time every Wine process of the prefix has ended by itself.
# And Wine's messages are in the user's language while the module's code
# page is 950.
#   prefix_life.sh SOURCE_ROOT WIN32_BUILD
set -u
. "$(dirname "$0")/../../support/checks.sh"
. "$(dirname "$0")/../../support/prefix_copy.sh"
WIN32=$(cd "$2" && pwd)
WINE_RUN=$WIN32/wine-run
WORK=$(mktemp -d "${TMPDIR:-/tmp}/prefix_life.XXXXXX")
export HUE_WINE_PREFIX=$WORK/prefix HUE_WINE_WARM_SECONDS=3
cleanup() {
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null
  # Only while Xvfb is still this shell's child: its number may be another's.
  [ -z "${XVFB:-}" ] || signal_child TERM "$XVFB"
  rm -rf "$WORK"
}
trap cleanup EXIT
copy_prefix "$WIN32/wineprefix" "$HUE_WINE_PREFIX" || exit 1
# The prefix's Wine processes: its server and every Wine program of it.
of_prefix() {
  local pid
  for pid in $(pgrep -f 'wineserver|\.exe'); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}
server() {
  local pid
  for pid in $(pgrep '^wineserver'); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}
keeper_display() { sed -n 2p "$HUE_WINE_PREFIX/.desktop-keeper"; }

# A display of the test's own (Xvfb picks a free number and writes it once
# it is up).
Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$WORK/display" >/dev/null 2>&1 &
XVFB=$!
wait_for "the test's display" 30 '[ -s "$WORK/display" ]'
number=$(tr -dc 0-9 <"$WORK/display")

said=$(env -u DISPLAY "$WINE_RUN" cmd /c echo one 2>&1)
check "a job without a display: $said" '[ "$(tr -d "\r" <<<"$said")" = one ]'
first=$(server)
check "... its desktop has no display (\"$(keeper_display)\")" '[ -n "$first" ] && [ -z "$(keeper_display)" ]'
said=$(env -u DISPLAY HUE_WINE_NO_WINDOW=1 "$WINE_RUN" cmd /c echo two 2>&1)
check "a second job within the warm time: $said" '[ "$(tr -d "\r" <<<"$said")" = two ]'
check "... runs on the same server ($first, now $(server))" '[ "$(server)" = "$first" ]'
said=$(DISPLAY=":$number" "$WINE_RUN" cmd /c echo three 2>&1)
check "a job with a display: $said" '[ "$(tr -d "\r" <<<"$said")" = three ]'
second=$(server)
check "... a new server ($first, now $second)" '[ -n "$second" ] && [ "$second" != "$first" ]'
check "... whose desktop is on :$number (\"$(keeper_display)\")" '[ "$(keeper_display)" = ":$number" ]'
check "... and it was up before the job started" '[ -e "$HUE_WINE_PREFIX/.desktop-ready" ]'
# Warm for 3 s after the last job, a server lingers 1 to 5 s after its
# keeper: all gone well within 30 s.
wait_for "every Wine process of the prefix to end by itself" 30 '[ -z "$(of_prefix)" ]'

# The user's language for Wine's messages, code page 950 for the module's
# texts: cmd's message for a command it does not know, in English for a
# user of the C locale of any kind (Wine takes "C.UTF-8" for Chinese once
# it has code page 950), in Chinese for a Chinese user.
english="Can't recognize 'nosuchcommand' as an internal or external command, or batch script."
for locale in "LANG=C.UTF-8" "LC_ALL=C" "LC_ALL=C.UTF-8 LANG=zh_TW.UTF-8" "LANG=POSIX"; do
  said=$(env -u LANG -u LC_ALL -u LC_MESSAGES $locale HUE_WINE_NO_WINDOW=1 "$WINE_RUN" cmd /c nosuchcommand 2>&1)
  check "$locale: Wine's message in English: $said" '[ "$(tr -d "\r" <<<"$said")" = "$english" ]'
done
said=$(env -u LANG -u LC_ALL -u LC_MESSAGES LANG=zh_TW.UTF-8 HUE_WINE_NO_WINDOW=1 "$WINE_RUN" cmd /c nosuchcommand 2>&1)
check "LANG=zh_TW.UTF-8: Wine's message in the user's Chinese, not in English" \
  '[ -n "$said" ] && [ "$(tr -d "\r" <<<"$said")" != "$english" ] && LC_ALL=C grep -q "[^ -~]" <<<"$said"'
checks_result prefix_life
