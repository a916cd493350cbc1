#!/bin/bash
# The shell cases' check helpers (checks.sh) count what they are given: a
# condition of several tests counts every one of them, a check given its
# condition unquoted is itself a failure, a wait that runs out names what it
# waited for. Each probe runs in a shell of its own; its counts and words
# are held against what it must report.
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
touch plain
ln -s plain link
bad=0
# NAME EXPECTED-FAILED EXPECTED-PASSED EXPECTED-LINE SCRIPT: the script run
# after checks.sh; its counts and its first line of output compared.
probe() {
  local got
  got=$(bash -c ". '$HERE/checks.sh'; $5
        echo \"counts \$checks_failed \$checks_passed\"" 2>&1)
  local counts first
  counts=$(tail -n 1 <<<"$got")
  first=$(head -n 1 <<<"$got")
  if [ "$counts" != "counts $2 $3" ] || [ "$first" != "$4" ]; then
    echo "FAILED: $1: \"$counts\" and \"$first\", not \"counts $2 $3\" and \"$4\""
    bad=$((bad + 1))
  else
    echo "ok: $1"
  fi
}
probe "a link is not a plain file, both tests counted" 1 0 "FAILED: plain file" \
  "check 'plain file' '[ -f link ] && [ ! -L link ]'"
probe "a plain file passes the same condition" 0 1 "ok: plain file" \
  "check 'plain file' '[ -f plain ] && [ ! -L plain ]'"
probe "an unquoted condition is refused, not half counted" 1 0 \
  "FAILED: plain file: check takes WHAT and the whole condition as one string, not 5 words (quote the condition)" \
  "check 'plain file' [ -f link ] && [ ! -L link ]"
probe "the second of three tests fails the check" 1 0 "FAILED: three" \
  "check three '[ -e plain ] && [ -L plain ] || false'"
probe "a condition that cannot run fails" 1 0 "FAILED: no such command" \
  "check 'no such command' 'no_such_command_here 2>/dev/null'"
probe "fail counts, and goes on under set -e" 2 0 "FAILED: one" \
  "set -e; false || fail one; false || fail two"
probe "a wait that runs out names what it waited for" 1 0 "FAILED: waited 0.2 s for the file later" \
  "wait_for 'the file later' 0.2 '[ -e later ]'"
probe "a wait ends when its condition holds" 0 0 "counts 0 0" \
  "(sleep 0.1; touch soon) & wait_for 'the file soon' 10 '[ -e soon ]'"
probe "checks_result fails with any failure" 1 1 "result 1" \
  "check yes true >/dev/null; check no false >/dev/null; checks_result x >/dev/null; echo \"result \$?\""
probe "checks_result passes with none" 0 1 "result 0" \
  "check yes true >/dev/null; checks_result x >/dev/null; echo \"result \$?\""
probe "signal_child signals a child of the shell" 0 1 "ok: the child ended by TERM" \
  "sleep 60 & c=\$!; signal_child TERM \$c; wait \$c; check 'the child ended by TERM' \"[ \$? = 143 ]\""
# (the grandchild, whose parent has gone, is no child of the probe's shell)
probe "signal_child leaves a process that is not the shell's child" 0 1 "ok: refused, and it runs on" \
  "g=\$( (sleep 60 >/dev/null 2>&1 & echo \$!) ); signal_child TERM \$g; s=\$?
   check 'refused, and it runs on' \"[ \$s = 1 ] && kill -0 \$g\"; kill \$g"
[ "$bad" = 0 ] && echo "checks: every probe as expected"
exit $((bad > 0))
