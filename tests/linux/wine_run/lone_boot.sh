#!/bin/bash
# A prefix wine-run makes, and a lone job's start on it (its server stopped,
# so that the job's wine-run starts the server and Wine boots it): neither
# writes anything into the user's home, the boot starts none of the
# services that serve nothing of ours (plug and play, the event log's
# svchost), and a job that reads the module through drive Z: runs; a run
# killed while it makes the prefix leaves it for the next to make. The
# test makes a prefix of its own under a home of its own: a while.
#   lone_boot.sh WIN32_BUILD
set -u
. "$(dirname "$0")/../../support/checks.sh"
WIN32=$(cd "$1" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lone_boot.XXXXXX")
export HOME=$WORK/home HUE_WINE_PREFIX=$WORK/prefix HUE_WINE_NO_WINDOW=1
unset DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME WINEDLLOVERRIDES
cleanup() {
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir "$HOME"
# The prefix's Wine programs, by the name of their .exe.
programs() {
  local pid
  for pid in $(pgrep -f '\.exe'); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null || continue
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in
      */wine | */wine-preloader) tr '\0' '\n' <"/proc/$pid/cmdline" | head -n 1 | sed 's/.*[\\/]//' ;;
    esac
  done | sort | tr '\n' ' '
}
stop_server() {
  WINEPREFIX=$HUE_WINE_PREFIX timeout 60 wineserver -k 2>/dev/null
  WINEPREFIX=$HUE_WINE_PREFIX timeout 60 wineserver -w 2>/dev/null
}

# wine-run killed while it makes the prefix (as huevideo kills it at its
# bounds) leaves a boot cut short, whose server and services may live on:
# the next run finds the prefix not made, ends what is left and makes it.
"$WIN32/wine-run" cmd /c echo made >/dev/null 2>&1 &
runner=$!
wait_for "wineboot.exe under the first run" 60 \
  '[[ " $(programs) " == *" wineboot.exe "* ]] || ! kill -0 "$runner" 2>/dev/null'
check "the first run is making the prefix when it is killed (else this shows nothing)" \
  'signal_child KILL "$runner"'
wait "$runner"
check "a prefix whose making was cut short is not marked made" '[ ! -e "$HUE_WINE_PREFIX/.ready" ]'
echo "cut short: left running: $(programs)"
said=$(timeout 120 "$WIN32/wine-run" cmd /c echo made 2>"$WORK/next.err")
check "the next run makes the prefix and a program runs: $said $(cat "$WORK/next.err")" '[ "$(tr -d "\r" <<<"$said")" = made ]'
check "... says so in one line: $(cat "$WORK/next.err")" \
  '[ "$(cat "$WORK/next.err")" = "wine-run: the Wine prefix $HUE_WINE_PREFIX was left half made by a run cut short; it is made again" ]'
check "... and marks it made, and ours no longer" '[ -e "$HUE_WINE_PREFIX/.ready" ] && [ ! -e "$HUE_WINE_PREFIX/.making" ]'
stop_server
check "no Wine process of the prefix left once its server is stopped: $(programs)" '[ -z "$(programs)" ]'
said=$("$WIN32/wine-run" "$WIN32/bin/vfhost.exe" info "Z:$WIN32/bin/hue.vft" 2>&1)
status=$?
check "a lone job on the stopped server reads the module through Z: (status $status): ${said:0:200}" \
  '[ "$status" = 0 ] && [ -n "$said" ]'
# (the server and what its boot started stay up for the warm time)
running=$(programs)
check "the boot started its services ($running)" '[[ " $running " == *" services.exe "* ]]'
check "... but not plug and play nor the event log's svchost" \
  '[[ " $running " != *" plugplay.exe "* ]] && [[ " $running " != *" svchost.exe "* ]]'
check "nothing was written into the user's home: $(cd "$HOME" && find . -mindepth 1 | head -n 5 | tr '\n' ' ')" \
  '[ -z "$(ls -A "$HOME")" ]'
checks_result lone_boot
