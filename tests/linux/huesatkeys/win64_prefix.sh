#!/bin/sh
# The 64-bit Wine prefix of the win64 tree, for the frei0r host test: made
# once before the tests that use it (a CTest fixture), its server ended
# after them.
#   win64_prefix.sh make|end WIN64_BUILD
# Wine's output goes to a file in the tree, never to the test's own
# descriptors, which its server would otherwise hold open after the test.
set -eu
[ -d "$2" ] || { echo "win64_prefix: $2 is not built (cmake --preset win64)" >&2; exit 1; }
export WINEPREFIX="$(cd "$2" && pwd)/wineprefix" WINEARCH=win64 WINEDEBUG=-all
LOG=$2/wineprefix.log
case $1 in
make)
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 180 wineboot -u </dev/null >"$LOG" 2>&1 || {
      echo "win64_prefix: wineboot -u did not make $WINEPREFIX (status $?):" >&2
      cat "$LOG" >&2
      exit 1
    }
  fi
  timeout 60 wineserver -w </dev/null >>"$LOG" 2>&1 || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "win64_prefix: no $WINEPREFIX/system.reg after wineboot" >&2; exit 1; }
  grep -q '^#arch=win64' "$WINEPREFIX/system.reg" || {
    echo "win64_prefix: $WINEPREFIX is not a 64-bit prefix" >&2
    exit 1
  }
  echo "win64_prefix: $WINEPREFIX is ready"
  ;;
end)
  timeout 30 wineserver -k </dev/null >>"$LOG" 2>&1 || true
  ;;
*)
  echo "win64_prefix: make or end, not $1" >&2
  exit 1
  ;;
esac
