#!/bin/bash
# tools/setup.sh run by a user who is not root: every apt-get it runs
# through sudo gets DEBIAN_FRONTEND=noninteractive, although sudo starts
# commands with a clean environment, so that debconf never asks on the
# terminal. Here sudo does just that (env -i), apt-get, dpkg and
# dpkg-query are stubs that record what reached them, and nothing is
# installed.
#   setup_through_sudo.sh SOURCE_ROOT
set -uo pipefail
SOURCE=$(cd "$1" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/setup_through_sudo.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
BIN=$WORK/bin
mkdir -p "$BIN"
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$BIN/$1" && chmod +x "$BIN/$1"; }
stub id '[ "$1" = -u ] && echo 1000 || exec /usr/bin/id "$@"'
# sudo as Debian configures it: the command gets a reset environment.
stub sudo "echo sudo >>$WORK/calls; exec env -i PATH=\"$BIN:/usr/bin:/bin\" \"\$@\""
stub dpkg-query 'exit 1'
stub dpkg "echo \"dpkg \$*\" >>$WORK/calls"
stub apt-get "echo \"apt-get DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-unset} \$*\" >>$WORK/calls"
stub locale 'echo zh_TW.utf8'

PATH="$BIN:$PATH" sh "$SOURCE/tools/setup.sh" >"$WORK/out" 2>"$WORK/err" || {
  cat "$WORK/err" >&2
  echo "FAIL setup_through_sudo: tools/setup.sh ended with a failure" >&2
  exit 1
}
failures=0
fail() {
  echo "FAIL setup_through_sudo: $*" >&2
  failures=$((failures + 1))
}
grep -c '^apt-get ' "$WORK/calls" | grep -qx 2 || fail "apt-get ran other than twice (update, install): $(cat "$WORK/calls")"
while read -r line; do
  fail "without DEBIAN_FRONTEND: $line"
done < <(grep '^apt-get ' "$WORK/calls" | grep -v '^apt-get DEBIAN_FRONTEND=noninteractive ')
grep -q '^apt-get DEBIAN_FRONTEND=noninteractive install -y .* wine32:i386' "$WORK/calls" ||
  fail "no apt-get install -y of the missing packages: $(grep '^apt-get' "$WORK/calls")"
grep -qx 'dpkg --add-architecture i386' "$WORK/calls" || fail "the i386 architecture was not added"
# Each root-only command went through sudo: as many sudo lines as the
# commands that need it (dpkg --add-architecture and the two apt-gets).
[ "$(grep -cx sudo "$WORK/calls")" = 3 ] || fail "sudo ran $(grep -cx sudo "$WORK/calls") times, not 3"
[ ! -s "$WORK/out" ] || fail "it printed on standard output: $(head -n 3 "$WORK/out")"
[ "$failures" -eq 0 ] || exit 1
echo "setup_through_sudo: apt-get got DEBIAN_FRONTEND=noninteractive through sudo"
