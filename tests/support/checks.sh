# Checks for the shell test cases (sourced by bash scripts).
#
#   check WHAT CONDITION   CONDITION is one string, run whole by eval in the
#                          caller's scope: '[ -f "$out" ] && [ ! -L "$out" ]'
#                          counts both tests. A check given any other number
#                          of words (an unquoted condition, where "&& [ b ]"
#                          would slip outside the check) is itself a failure.
#   fail MESSAGE           counts a failure found some other way.
#   wait_for WHAT SECONDS CONDITION
#                          waits until CONDITION holds, at most SECONDS; when
#                          it runs out, a failure naming WHAT.
#   checks_result NAME     one line with the counts; status 1 if any failed.
#   signal_child SIGNAL PID
#                          signals PID only while it is still this shell's
#                          child: the shell reaps a child that ends at once,
#                          and after a long enough wait its number may be
#                          another process's. Status 1 if it was not.
#
# Every check says what it compared, passed or not, so that a case's log
# shows what it looked at.
checks_passed=0
checks_failed=0

# (fail's own status is 0, so that "CONDITION || fail ..." goes on under
# set -e; check's status is the condition's.)
fail() {
  echo "FAILED: $*"
  checks_failed=$((checks_failed + 1))
}

check() {
  if [ $# -ne 2 ]; then
    fail "${1:-?}: check takes WHAT and the whole condition as one string, not $# words (quote the condition)"
    return 1
  fi
  if eval "$2"; then
    echo "ok: $1"
    checks_passed=$((checks_passed + 1))
    return 0
  fi
  fail "$1"
  return 1
}

wait_for() {
  if [ $# -ne 3 ]; then
    fail "${1:-?}: wait_for takes WHAT, SECONDS and the condition as one string, not $# words"
    return 1
  fi
  local deadline
  # (microseconds since the epoch, read without starting a process)
  deadline=$((${EPOCHREALTIME/[.,]/} + $(awk -v s="$2" 'BEGIN { printf "%d", s * 1000000 }')))
  until eval "$3"; do
    if [ "${EPOCHREALTIME/[.,]/}" -gt "$deadline" ]; then
      fail "waited $2 s for $1"
      return 1
    fi
    sleep 0.02
  done
}

checks_result() {
  if [ "$checks_failed" = 0 ]; then
    echo "$1: every check as expected ($checks_passed by check)"
    return 0
  fi
  echo "$1: $checks_failed failed ($checks_passed passed by check)"
  return 1
}

signal_child() {
  [ "$(ps -o ppid= -p "$2" 2>/dev/null | tr -d ' ')" = "$BASHPID" ] || return 1
  kill -"$1" "$2" 2>/dev/null
}
