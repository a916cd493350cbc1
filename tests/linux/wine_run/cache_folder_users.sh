#!/bin/bash
# The cache folder and the prefix among users. Two users this test makes
# (and removes) share a folder of the test's own, sticky and open to all as
# /tmp is; the second plants folders and links where the first one's cache
# folder or prefix would be, and the first one's wine-run refuses each in
# one line naming the folder and its owner, writing nothing anywhere. With
# nothing planted, the first user's prefix is made, mode 700, and the second
# cannot read it. Needs root (to make the users): otherwise skipped. The
# runner is the release tree's, as installed (with no prefix of its own,
# the desktop keeper beside it).
#   cache_folder_users.sh WIN32_BUILD RELEASE_BUILD
set -u
. "$(dirname "$0")/../../support/checks.sh"
SIGNAL_OWN=$(cd "$(dirname "$0")/../../support" && pwd)/signal_own.py
WIN32=$(cd "$1" && pwd) RELEASE=$(cd "$2" && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "cache_folder_users: skipped: making the two users this test runs as needs root (CI runs it as root)"
  exit 77
fi
for tool in useradd userdel setpriv; do
  command -v "$tool" >/dev/null || { echo "cache_folder_users: skipped: $tool is missing"; exit 77; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cache_folder_users.XXXXXX")
chmod 755 "$WORK"
# The users' programs start here: the folder the test was started in may be
# one they cannot enter (a tree under /root), and Wine would say so.
cd "$WORK" || exit 1
mkdir -p "$WORK/lib/hue"
cp "$RELEASE/bin/wine-run" "$WIN32/bin/wine_desktop_keeper.exe" "$WORK/lib/hue/" || exit 1
WINE_RUN=$WORK/lib/hue/wine-run
USER1=huewr1$$ USER2=huewr2$$
cleanup() {
  for user in "$USER1" "$USER2"; do
    id "$user" >/dev/null 2>&1 || continue
    local prefix=$WORK/shared-ok/hue/wineprefix
    if [ "$user" = "$USER1" ] && [ -d "$prefix" ]; then
      as "$user" WINEPREFIX="$prefix" timeout 30 wineserver -k 2>/dev/null
      # Wine's server folder, named in the prefix (Debian's Wine).
      [ ! -f "$prefix/wineserver" ] || rm -rf "/tmp/$(cat "$prefix/wineserver")"
    fi
    # Whatever of theirs is left, each through its own descriptor (not by a
    # number another process may have taken since), and waited for: userdel
    # refuses a user whose processes run.
    "$SIGNAL_OWN" KILL "uid:$(id -u "$user")" --wait 10 >/dev/null
    userdel "$user" 2>/dev/null || echo "cache_folder_users: the user $user could not be removed"
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
make_user() { # NAME: a user whose home is in the test's folder
  useradd --no-create-home --home-dir "$WORK/$1" --shell /usr/sbin/nologin "$1" || exit 1
  mkdir -m 700 "$WORK/$1"
  chown "$1:" "$WORK/$1"
}
make_user "$USER1"
make_user "$USER2"
uid1=$(id -u "$USER1") uid2=$(id -u "$USER2")
as() { # USER COMMAND...: runs it as that user, with an environment of its own
  local user=$1
  shift
  setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
    env -i HOME="$WORK/$user" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$@"
}
if ! as "$USER1" test -x "$WORK"; then
  echo "cache_folder_users: skipped: the users it makes cannot enter $WORK (TMPDIR=${TMPDIR:-}: give it a folder others may enter, as /tmp)"
  exit 77
fi
# The first user's files a planted link would reach.
as "$USER1" sh -c 'echo precious >"$HOME/precious.txt"; mkdir -m 700 "$HOME/Documents"'
untouched() {
  [ "$(cat "$WORK/$USER1/precious.txt")" = precious ] && [ -z "$(ls -A "$WORK/$USER1/Documents")" ]
}
shared() { # NAME: a shared folder, mode 1777
  mkdir -m 1777 "$WORK/$1"
  echo "$WORK/$1"
}

# refused WHAT LINE ENVIRONMENT...: the first user's wine-run fails with
# exactly LINE and nothing else, and the planted links reach nothing.
refused() {
  local what=$1 line=$2 said status
  shift 2
  said=$(as "$USER1" "$@" "$WINE_RUN" cmd /c exit 2>&1)
  status=$?
  check "$what: status 125 ($status)" '[ "$status" = 125 ]'
  check "$what: the line is \"$line\" (said: $said)" '[ "$said" = "$line" ]'
  check "$what: the first user's files are untouched" 'untouched'
}

# Another user's cache folder, with a lock and a prefix planted as links.
cache=$(shared planted)
as "$USER2" sh -c 'mkdir -m 777 "$1/hue" && ln -s "$2/precious.txt" "$1/hue/wineprefix.lock" &&
  ln -s "$2/Documents" "$1/hue/wineprefix"' - "$cache" "$WORK/$USER1"
refused "another user's hue/ in a shared cache" \
  "wine-run: $cache/hue belongs to $USER2 (uid $uid2), not to you ($USER1 (uid $uid1)): refused; use a folder of your own (XDG_CACHE_HOME or HUE_WINE_PREFIX)" \
  XDG_CACHE_HOME="$cache"

# The user's own cache folder, but one others can write: the second user
# has planted the prefix as a link to the first one's documents.
cache=$(shared writable)
as "$USER1" mkdir -m 777 "$cache/hue"
as "$USER1" chmod 777 "$cache/hue"
as "$USER2" ln -s "$WORK/$USER1/Documents" "$cache/hue/wineprefix"
refused "the user's own hue/ that others can write" \
  "wine-run: $cache/hue (owned by $USER1 (uid $uid1)) can be written by others (mode 0777): refused; make it yours alone (chmod 700) or remove it" \
  XDG_CACHE_HOME="$cache"

# A prefix named by HUE_WINE_PREFIX that another user made.
cache=$(shared given)
as "$USER2" mkdir -m 755 "$cache/prefix"
refused "a prefix of another user's" \
  "wine-run: $cache/prefix belongs to $USER2 (uid $uid2), not to you ($USER1 (uid $uid1)): refused; use a folder of your own (XDG_CACHE_HOME or HUE_WINE_PREFIX)" \
  HUE_WINE_PREFIX="$cache/prefix"

# A cache folder that is a file of the other user's.
cache=$(shared file)
as "$USER2" touch "$cache/hue"
refused "a file of another user's where hue/ would be" \
  "wine-run: $cache/hue is not a folder of its own (a link or a file, owned by $USER2 (uid $uid2)): refused; remove it and run again" \
  XDG_CACHE_HOME="$cache"

# Nothing planted: the first user's prefix is made, the user's alone.
cache=$(shared shared-ok)
said=$(as "$USER1" XDG_CACHE_HOME="$cache" HUE_WINE_WARM_SECONDS=0 timeout 600 "$WINE_RUN" cmd /c echo made 2>&1)
status=$?
check "a prefix in a shared cache: status 0 ($status: $said)" '[ "$status" = 0 ]'
check "... the program's words: $said" '[ "$(tr -d "\r" <<<"$said")" = made ]'
for folder in "$cache/hue" "$cache/hue/wineprefix"; do
  check "$folder: the first user's, mode 700 ($(stat -c '%U %a' "$folder"))" \
    '[ "$(stat -c "%U %a" "$folder")" = "$USER1 700" ]'
done
check "the second user cannot read the first one's registry" \
  '! as "$USER2" cat "$cache/hue/wineprefix/user.reg" >/dev/null 2>&1'
check "the registry is there for its owner" 'as "$USER1" test -s "$cache/hue/wineprefix/user.reg"'
echo "cache_folder_users: 4 planted folders refused, 1 prefix made among two users"
checks_result cache_folder_users
