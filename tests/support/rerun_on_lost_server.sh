#!/bin/bash
# Runs a job (huevideo) and, when Wine's server went away under its host
# program (wine-run says so in one line and the job fails), runs it once
# more, the way the Wine test cases are. Any other failure stands. Only a job
# that reads no standard input and writes its messages to no terminal can
# be run again: otherwise it runs once, as it is.
#   rerun_on_lost_server.sh PROGRAM ARGS...
program=$1
shift
for arg in "$@"; do
  [ "$arg" != - ] || exec "$program" "$@"
done
[ ! -t 2 ] || exec "$program" "$@"
messages=$(mktemp "${TMPDIR:-/tmp}/rerun.XXXXXX") || exit 1
trap 'rm -f "$messages"' EXIT
for attempt in 1 2; do
  "$program" "$@" 2>"$messages"
  status=$?
  if [ "$status" != 0 ] && [ "$attempt" = 1 ] && grep -q 'wine-run: the Wine server stopped under' "$messages"; then
    echo "rerun_on_lost_server: the Wine server went away under the job; running it again" >&2
    # Counted with the test run's other reruns (tools/test.sh shows them).
    [ -z "${HUE_WINE_RERUN_LOG:-}" ] ||
      echo "rerun_on_lost_server: $(basename "$program") $*: its Wine server stopped under it" >>"$HUE_WINE_RERUN_LOG"
    continue
  fi
  cat "$messages" >&2
  exit "$status"
done
