#!/bin/bash
# tools/test.sh stopped by TERM, HUP or Ctrl-C (INT to its whole process
# group, as a terminal sends it) while one of its steps runs: it dies of that
# signal at once (status 128+n), the step and what the step started are
# ended, and no later step runs (the fuzzers least of all).
# The real tools/test.sh runs in a copy of the tree whose steps are stubs:
# the set-up, the build, both ctest runs and the fuzzers record that they
# ran; the one named by the case blocks, with a child of its own, until it
# is killed.
#   test_sh_signals.sh SOURCE_ROOT WORK_PARENT [SIGNAL STEP]   (one case alone)
# Its files are under WORK_PARENT (the build tree), away from the system's
# temporary folder that other tests running beside it clean.
set -uo pipefail
SOURCE=$(cd "$1" && pwd)
mkdir -p "$2"
WORK=$(mktemp -d "$2/test_sh_signals.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0

# The copy: test.sh itself, every step a stub.
TREE=$WORK/tree
mkdir -p "$TREE/tools" "$TREE/build/win32" "$WORK/bin"
cp "$SOURCE/tools/test.sh" "$TREE/tools/test.sh"
cat >"$WORK/step" <<'EOF'
#!/bin/sh
# A step of the suite: NAME. It records that it ran; if it is the one the
# case stops at, it starts a child, says so on the ready pipe and waits.
echo "$1" >>"$CASE/ran"
[ "$1" = "$BLOCK_AT" ] || exit 0
sleep 600 &
echo "$$ $!" >"$CASE/step.pids"
echo ready >"$CASE/ready"
wait
EOF
chmod +x "$WORK/step"
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$1" && chmod +x "$1"; }
stub "$TREE/tools/setup.sh" "exec $WORK/step setup"
stub "$TREE/tools/build.sh" "exec $WORK/step build"
stub "$TREE/tools/fuzz.sh" "exec $WORK/step fuzz"
stub "$TREE/build/win32/wine-run" 'exit 0'
stub "$WORK/bin/ctest" "case \"\$*\" in *$TREE/build/native*) exec $WORK/step ctest-native ;; *) exec $WORK/step ctest-win32 ;; esac"
# The virtual display, Wine's server and the desktop it looks for: the
# desktop is a process of the case's with the tree's prefix in its
# environment.
stub "$WORK/bin/Xvfb" '[ "$1" != -displayfd ] || eval "echo 99 >&$2"; echo $$ >"$CASE/xvfb.pid"; exec sleep 600'
stub "$WORK/bin/wineserver" 'exit 0'
stub "$WORK/bin/pgrep" 'cat "$CASE/desktop.pid"'

# one_case SIGNAL NUMBER STEP
one_case() {
  local signal=$1 number=$2 at=$3 name="$1 during $3" pid status started ended step child line
  local failed_before=$failures
  local CASE=$WORK/case-$signal-$at
  mkdir -p "$CASE"
  mkfifo "$CASE/ready"
  env WINEPREFIX="$TREE/build/win32/wineprefix" sleep 600 &
  local desktop=$!
  echo "$desktop" >"$CASE/desktop.pid"
  fail() {
    echo "FAIL $name: $*" >&2
    failures=$((failures + 1))
  }
  # A process group of its own, as a terminal's foreground job.
  set -m
  CASE=$CASE BLOCK_AT=$at PATH="$WORK/bin:$PATH" sh "$TREE/tools/test.sh" >"$CASE/out" 2>"$CASE/err" &
  pid=$!
  set +m
  if ! timeout 20 cat "$CASE/ready" >/dev/null; then
    fail "the step never started (ran: $(xargs <"$CASE/ran" 2>/dev/null))"
    kill -KILL -- "-$pid" 2>/dev/null
    kill "$desktop"
    return
  fi
  if [ "$signal" = INT ]; then
    kill -INT -- "-$pid"
  else
    kill "-$signal" "$pid"
  fi
  started=$(date +%s)
  # Bounded: test.sh not gone in 20 s is killed (its group, which lives
  # while test.sh is this shell's child), and that is the failure.
  local waited
  for waited in $(seq 400); do
    [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" = Z ] || [ ! -e "/proc/$pid" ] && break
    sleep 0.05
  done
  [ "$waited" -lt 400 ] || { fail "test.sh did not end within 20 s of SIG$signal"; kill -KILL -- "-$pid" 2>/dev/null; }
  status=0
  wait "$pid" || status=$?
  ended=$(date +%s)
  [ "$status" -eq $((128 + number)) ] || fail "status $status, not $((128 + number)) ($(cat "$CASE/err"))"
  [ $((ended - started)) -le 12 ] || fail "test.sh took $((ended - started)) s to stop"
  # What test.sh left running: the processes that carry the case's folder
  # in their environment (the step, its child, the display), each ended
  # through its own descriptor, never by a number that another process
  # may have taken since.
  local left p role step="" child="" display=""
  [ ! -s "$CASE/step.pids" ] || read -r step child <"$CASE/step.pids"
  [ ! -s "$CASE/xvfb.pid" ] || display=$(cat "$CASE/xvfb.pid")
  left=$(python3 "$SOURCE/tests/support/signal_own.py" KILL "env:CASE=$CASE" --wait 5 | awk '!/^still running/ { print $1 }')
  for p in $left; do
    case $p in "$step") role="the step" ;; "$child") role="the step's child" ;; "$display") role="the virtual display" ;; *) role="a process" ;; esac
    fail "$role ($p) still ran after test.sh ended (ended now)"
  done
  # The steps in the order test.sh runs them; none after the stopped one.
  local expected="" s
  for s in setup build ctest-native ctest-win32 fuzz; do
    expected="$expected $s"
    [ "$s" = "$at" ] && break
  done
  [ "$(xargs <"$CASE/ran")" = "${expected# }" ] || fail "the steps that ran: $(xargs <"$CASE/ran"), not ${expected# }"
  line=$(grep -v '^==' "$CASE/err" | tail -n 1)
  [ "$line" = "test.sh: stopped by SIG$signal" ] || fail "its last line is \"$line\""
  kill "$desktop"
  wait "$desktop" 2>/dev/null
  [ "$failures" -ne "$failed_before" ] || echo "ok $name: status $status"
}

number_of() { case $1 in HUP) echo 1 ;; INT) echo 2 ;; TERM) echo 15 ;; esac; }
if [ $# -ge 4 ]; then
  one_case "$3" "$(number_of "$3")" "$4"
else
  for signal in TERM HUP INT; do
    for at in setup build ctest-native ctest-win32 fuzz; do
      one_case "$signal" "$(number_of "$signal")" "$at"
    done
  done
fi
[ "$failures" -eq 0 ] || { echo "test_sh_signals: $failures case(s) failed (rerun one: $0 $1 $2 SIGNAL STEP)" >&2; exit 1; }
