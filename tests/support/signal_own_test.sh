#!/bin/bash
# signal_own.py signals the processes that carry its mark and no other: of
# three children only the marked one ends; a user's process is reached by
# its user (as root); a number whose process has ended and that another
# process has taken is left alone (as root, where the next number can be
# chosen); a process that outlives --wait is named and fails it.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/checks.sh"
SIGNAL_OWN="$HERE/signal_own.py"
children=()
trap 'for p in "${children[@]}"; do kill -KILL "$p" 2>/dev/null; done' EXIT
state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
ended() { [ "$(state "$1")" = Z ] || [ -z "$(state "$1")" ]; } # (a zombie, or gone once the shell reaped it)
start() { "$@" & children+=($!); }
carries() { grep -qzx "$2" "/proc/$1/environ" 2>/dev/null; } # PID NAME=VALUE (once the child has gone through env)

# Three children, one marked.
start env HUE_SIGNAL_OWN_TEST=a sleep 60
a=$!
start env HUE_SIGNAL_OWN_TEST=b sleep 60
b=$!
start sleep 60
plain=$!
wait_for "the marked children's exec" 10 'carries "$a" HUE_SIGNAL_OWN_TEST=a && carries "$b" HUE_SIGNAL_OWN_TEST=b'
said=$(python3 "$SIGNAL_OWN" TERM env:HUE_SIGNAL_OWN_TEST=a --wait 10)
status=$?
check "the marked child alone is named: \"$said\"" '[ "$status" = 0 ] && [ "$said" = "$a sleep" ]'
check "the marked child has ended" 'ended "$a"'
check "the child of another mark and the unmarked one run on ($(state "$b"), $(state "$plain"))" \
  '! ended "$b" && ! ended "$plain"'
said=$(python3 "$SIGNAL_OWN" TERM env:HUE_SIGNAL_OWN_TEST=b --wait 10 "$plain" "$b")
check "given numbers: only the marked one of them: \"$said\"" '[ "$said" = "$b sleep" ]'

# A process that ignores the signal outlives the wait.
start bash -c 'trap "" TERM; HUE_SIGNAL_OWN_TEST=deaf exec sleep 60'
deaf=$!
wait_for "the deaf child's exec" 10 'carries "$deaf" HUE_SIGNAL_OWN_TEST=deaf'
said=$(python3 "$SIGNAL_OWN" TERM env:HUE_SIGNAL_OWN_TEST=deaf --wait 0.5)
status=$?
check "a process that outlives the wait is named and fails it (status $status): \"$said\"" \
  '[ "$status" = 1 ] && [ "$said" = "$deaf sleep"$'\''\n'\''"still running: $deaf sleep" ]'

if [ "$(id -u)" != 0 ]; then
  echo "signal_own: the user and taken-number cases skipped: they need root"
  checks_result signal_own
  exit
fi

# A user's process, by the user's number (no account needed for it).
start setpriv --reuid=64999 --regid=64999 --clear-groups sleep 60
user=$!
wait_for "the user's sleep" 10 '[ "$(stat -c %u "/proc/$user" 2>/dev/null)" = 64999 ]'
said=$(python3 "$SIGNAL_OWN" KILL uid:64999 --wait 10)
check "the user's process, by the user: \"$said\"" '[ "$said" = "$user sleep" ] && ended "$user"'

# The number of a marked process that has ended, taken by a process of no
# mark: what a clean-up that kills the numbers it saw would end. The next
# number is chosen through ns_last_pid; other processes of the machine may
# take it first, hence a few tries.
start env HUE_SIGNAL_OWN_TEST=gone sleep 60
gone=$!
wait_for "the marked child's exec" 10 'carries "$gone" HUE_SIGNAL_OWN_TEST=gone'
kill -KILL "$gone"
wait "$gone" 2>/dev/null
taken=""
for _ in $(seq 50); do
  echo $((gone - 1)) 2>/dev/null >/proc/sys/kernel/ns_last_pid || break
  sleep 60 &
  if [ $! = "$gone" ]; then
    taken=$!
    children+=("$taken")
    break
  fi
  kill -KILL $! && wait $! 2>/dev/null
done
if [ -n "$taken" ]; then
  said=$(python3 "$SIGNAL_OWN" KILL env:HUE_SIGNAL_OWN_TEST=gone "$gone")
  check "the taken number is left alone: \"$said\" ($(state "$taken"))" '[ -z "$said" ] && ! ended "$taken"'
else
  echo "signal_own: the taken-number case skipped: the number $gone could not be given again here"
fi
checks_result signal_own
