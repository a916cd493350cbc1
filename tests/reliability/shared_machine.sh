#!/bin/bash
# A job on a machine it shares: other users' links in shared folders, an
# output folder moved while the job runs, and limits or an environment the
# host program cannot start under. One CTest case a row of
# shared_machine.table.
#
#   shared_machine.sh fixtures WIN32_BUILD NATIVE_BUILD RELEASE_BUILD
#       makes the clips the cases share, once a run (shared.fixtures)
#   shared_machine.sh CASE WIN32_BUILD NATIVE_BUILD RELEASE_BUILD
#       runs the case of that name in a folder of its own
#
# A case that needs other users makes them (useradd, as root: CI runs as
# root) and removes them when it ends; run by anyone else it is skipped
# (status 77) and says why. Each case that runs Wine as another user gives
# that user a copy of the tree's prefix, which is then that user's own.
set -eEuo pipefail
trap 'echo "shared_machine: stopped at line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../support/checks.sh"
. "$HERE/../support/case_table.sh"
CASE=$1
WIN32=$(cd "$2" && pwd)
NATIVE=$(cd "$3" && pwd)
RELEASE=$(cd "$4" && pwd)
TABLE="$HERE/shared_machine.table"
HUEVIDEO="$NATIVE/bin/huevideo"
# Under an address-space limit the sanitized build cannot run at all (its
# shadow memory is reserved up front): those cases run the release build.
HUEVIDEO_PLAIN="$RELEASE/bin/huevideo"
VFHOST="$HERE/../../tools/vfhost"
MODULE="$WIN32/bin/hue.vft"
for tool in "$HUEVIDEO" "$HUEVIDEO_PLAIN" "$WIN32/bin/vfhost.exe" "$WIN32/wine-run"; do
  [ -x "$tool" ] || [ -f "$tool" ] || { echo "shared_machine: $tool is missing: run tools/build.sh" >&2; exit 1; }
done
FIXTURES="$WIN32/e2e/shared/fixtures"
export VFHOST_BUILD="$WIN32"

make() { ffmpeg -nostdin -v error -y "$@"; }
frames_of() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
lines_of() { if [ -s "$1" ]; then wc -l <"$1"; else echo 0; fi; }
# Anything a job leaves beside its output: huevideo's and vfhost's temporaries.
leftovers() { ls -A "$@" | { grep -E '\.part[0-9]|^\.vfhost-' || true; }; }
now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }

# ---- Users of the case's own, removed when it ends.
USERS=()
# Each user's processes are ended through their own descriptors (never by
# a number another process may have taken since) and waited for, so that
# userdel, which refuses a user whose processes still run, removes the user
# and its number is not given to another case's user while one of them
# lives on.
remove_users() {
  local user uid _
  for user in "${USERS[@]}"; do
    uid=$(id -u "$user" 2>/dev/null) || continue
    "$HERE/../support/signal_own.py" KILL "uid:$uid" --wait 10 >/dev/null || true
    for _ in 1 2 3 4 5; do
      userdel "$user" 2>/dev/null && break
      sleep 0.2 # (another case may hold the account files' lock for a moment)
    done
    ! id "$user" >/dev/null 2>&1 || echo "shared.$CASE: the user $user (uid $uid) could not be removed"
  done
}
need_root() {
  if [ "$(id -u)" != 0 ]; then
    echo "shared.$CASE: skipped: it makes users of its own, which needs root (CI runs as root)"
    exit 77
  fi
}
# make_user VAR: a new user (no home of the system's, no login), named in VAR.
make_user() {
  local name="hueb$(printf '%05d' $((RANDOM % 100000)))$1" tries
  for tries in $(seq 20); do
    # (another case may hold the account files' lock for a moment)
    useradd -M -d /nonexistent -s /usr/sbin/nologin "$name" 2>useradd.err && break
    grep -q 'already exists' useradd.err && name="${name}x"
    sleep 0.1
  done
  id "$name" >/dev/null 2>&1 || { echo "shared.$CASE: no user could be made: $(cat useradd.err)"; exit 1; }
  USERS+=("$name")
  # A tree in a folder only its owner may enter (root's home, as a clone in
  # /root is) cannot be run by the users a case makes: nothing to try there.
  if ! runuser -u "$name" -- sh -c 'test -x "$0" && test -r "$1"' "$HUEVIDEO" "$WIN32/bin/vfhost.exe"; then
    echo "shared.$CASE: skipped: the user it makes cannot reach $HUEVIDEO (the tree is in a folder others may not enter; clone it where they may, as under /srv, to run this case)"
    exit 77
  fi
  printf -v "$1" '%s' "$name"
}
# as USER COMMAND...: run as that user, with a home and a Wine prefix of its
# own in the case's folder.
as() {
  local user=$1
  shift
  mkdir -p "$WORK/home-$user"
  chown "$user:" "$WORK/home-$user"
  runuser -u "$user" -- env HOME="$WORK/home-$user" TMPDIR="$WORK/home-$user" HUE_WINE_PREFIX="$WORK/home-$user/prefix" \
    VFHOST_BUILD="$WIN32" "$@"
}
# give_prefix USER: the tree's prefix, copied for that user alone (in the
# user's home, where wine-run may make the prefix's lock beside it).
give_prefix() {
  mkdir -p "$WORK/home-$1"
  cp -a "$WIN32/wineprefix" "$WORK/home-$1/prefix"
  rm -f "$WORK/home-$1/prefix"/.desktop-* "$WORK/home-$1/prefix"/.server-ready
  chown -R "$1:" "$WORK/home-$1"
}
# The host programs (vfhost.exe) of the prefix HUE_WINE_PREFIX.
wine_processes() {
  local pid
  for pid in $(pgrep -f 'vfhost\.exe' || true); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null || continue
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in */wine | */wine-preloader) echo "$pid" ;; esac
  done
}
# own_display: a virtual display of the case's own, ended with the case.
XVFB=""
own_display() {
  exec 6> >(cat >display.number)
  Xvfb -displayfd 6 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB=$!
  exec 6>&-
  wait_for "a display" 20 '[ -s display.number ]'
  export DISPLAY=":$(cat display.number)"
}
stop_servers() {
  local user
  for user in "${USERS[@]}"; do
    [ ! -d "$WORK/home-$user/prefix" ] || as "$user" timeout 30 wineserver -k 2>/dev/null || true
  done
}

# ---- The clips the cases share (shared.fixtures makes them once a run)

fixture_clips() {
  make -f lavfi -i testsrc2=size=160x120:rate=25 -t 1 -pix_fmt yuv420p in.mp4
  make -f lavfi -i testsrc2=size=64x48 -frames:v 1 in.png
  # Long enough that a folder is moved well before the job ends.
  make -f lavfi -i testsrc2=size=1280x720:rate=25 -t 4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p long.mp4
  # A 4K clip whose encoder, not the host program, needs the most.
  make -f lavfi -i testsrc2=size=3840x2160:rate=25 -frames:v 3 -c:v libx264 -preset ultrafast -pix_fmt yuv420p big.mp4
}

# ---- The cases

# In a shared folder, a second user's link to the first user's file at the
# output's name; the first user's job with -y.
case_link_of_another_user() {
  need_root
  make_user owner
  make_user planter
  mkdir shared "home-$owner"
  chmod 1777 shared
  chmod 755 "home-$owner"
  echo precious >"home-$owner/precious.mp4"
  chown -R "$owner:" "home-$owner"
  as "$planter" ln -s "$WORK/home-$owner/precious.mp4" shared/out.mp4
  local status=0
  as "$owner" "$HUEVIDEO" -y in.mp4 shared/out.mp4 2>job.err || status=$?
  check "the job is refused: status $status" '[ "$status" = 1 ]'
  check "one line: $(cat job.err)" '[ "$(cat job.err)" = "huevideo: shared/out.mp4: output: is a link made by $planter in shared, a folder every user may write; it is not followed (remove it or name another output)" ]'
  check "the file the link points to is untouched: $(cat "home-$owner/precious.mp4")" '[ "$(cat "home-$owner/precious.mp4")" = precious ]'
  check "the link is still the planter's link" '[ -L shared/out.mp4 ] && [ "$(stat -c %U shared/out.mp4)" = "$planter" ]'
  check "nothing left in either folder: $(leftovers shared "home-$owner")" '[ -z "$(leftovers shared "home-$owner")" ]'
  # The same link on the way to the output: a folder link of the planter's.
  as "$planter" ln -s "$WORK/home-$owner" shared/into
  status=0
  as "$owner" "$HUEVIDEO" -y in.mp4 shared/into/new.mp4 2>job.err || status=$?
  check "through the planter's folder link: refused, status $status" '[ "$status" = 1 ]'
  check "through the planter's folder link: one line: $(cat job.err)" '[ "$(cat job.err)" = "huevideo: shared/into/new.mp4: output: shared/into is a link made by $planter in shared, a folder every user may write; it is not followed (remove it or name another output)" ]'
  check "nothing made where it leads: $(ls -A "home-$owner")" '[ "$(ls -A "home-$owner")" = precious.mp4 ]'
}

# The user's own link in the shared folder, and a link of the folder's
# owner in a shared folder of that owner's: both followed, each link kept.
case_own_link_followed() {
  need_root
  make_user user
  make_user keeper
  give_prefix "$user"
  mkdir shared theirs
  chmod 1777 shared theirs
  chown "$keeper:" theirs
  cp in.mp4 "home-$user/mine.mp4"
  cp in.mp4 "home-$user/kept.mp4"
  chown "$user:" "home-$user/mine.mp4" "home-$user/kept.mp4"
  as "$user" ln -s "$WORK/home-$user/mine.mp4" shared/out.mp4
  as "$keeper" ln -s "$WORK/home-$user/kept.mp4" theirs/out.mp4
  local link status
  for link in shared/out.mp4 theirs/out.mp4; do
    local target
    target=$(readlink "$link")
    local before
    before=$(stat -c %i "$target")
    status=0
    as "$user" "$HUEVIDEO" -y in.mp4 "$link" --keys 0:90,0 2>job.err || status=$?
    check "$link: written through the link: status $status: $(cat job.err)" '[ "$status" = 0 ]'
    check "$link: the link stays a link" '[ -L "$link" ]'
    check "$link: the file it points to is new and holds the video" '[ "$(stat -c %i "$target")" != "$before" ] && [ "$(frames_of "$target")" = 25 ]'
  done
  check "nothing left: $(leftovers shared theirs "home-$user")" '[ -z "$(leftovers shared theirs "home-$user")" ]'
  stop_servers
}

# vfhost as the first user, with the planter's link at its output's name:
# its output replaces names, never follows them, and a link of another
# user in a sticky folder is no name of its to replace.
case_vfhost_beside_their_link() {
  need_root
  make_user owner
  make_user planter
  give_prefix "$owner"
  mkdir shared
  chmod 1777 shared
  cp in.png "home-$owner/precious.png"
  chown "$owner:" "home-$owner/precious.png"
  local kept
  kept=$(md5sum <"home-$owner/precious.png")
  as "$planter" ln -s "$WORK/home-$owner/precious.png" shared/out.png
  local status=0
  as "$owner" "$VFHOST" render "$MODULE" --picture 0 in.png shared/out.png 2>vfhost.err || status=$?
  check "vfhost is refused: status $status" '[ "$status" != 0 ]'
  check "vfhost: one line: $(cat vfhost.err)" '[ "$(lines_of vfhost.err)" = 1 ] && grep -q "^vfhost: shared/out.png: cannot be written" vfhost.err'
  check "vfhost: the file the link points to is untouched" '[ "$(md5sum <"home-$owner/precious.png")" = "$kept" ]'
  check "vfhost: the link is still the planter's link" '[ -L shared/out.png ] && [ "$(stat -c %U shared/out.png)" = "$planter" ]'
  check "vfhost: nothing left: $(leftovers shared "home-$owner")" '[ -z "$(leftovers shared "home-$owner")" ]'
  stop_servers
}

# HOW TRIES: a job into d/out.mp4; once its temporary is there, d is moved
# to d.old and a new d made. HOW: the job "ends" by itself, or is stopped
# by SIGTERM after the move.
case_folder_moved() {
  local how=$1 tries=$2 try
  for try in $(seq "$tries"); do
    rm -rf d d.old
    mkdir d
    "$HUEVIDEO" -y long.mp4 d/out.mp4 2>job.err &
    local job=$! status=0
    wait_for "try $try: the job's temporary in d" 60 '[ -n "$(leftovers d)" ]' || { signal_child TERM "$job"; wait "$job" || true; continue; }
    mv d d.old
    mkdir d
    [ "$how" = ends ] || signal_child TERM "$job"
    wait "$job" || status=$?
    if [ "$how" = ends ]; then
      check "try $try: the job ends well: status $status" '[ "$status" = 0 ]'
      check "try $try: the line names where the output went: $(head -1 job.err)" '[ "$(head -1 job.err)" = "huevideo: d/out.mp4: its folder d was moved while the job ran; the output went with it, to $WORK/d.old/out.mp4" ]'
      check "try $try: the output is whole in the moved folder" '[ "$(frames_of d.old/out.mp4)" = 100 ]'
      check "try $try: the moved folder holds the output alone: $(ls -A d.old)" '[ "$(ls -A d.old)" = out.mp4 ]'
    else
      check "try $try: the job stopped: status $status" '[ "$status" = 130 ]'
      check "try $try: one line that names the signal: $(cat job.err)" '[ "$(cat job.err)" = "huevideo: long.mp4: interrupted by SIGTERM; d/out.mp4 not written" ]'
      check "try $try: nothing left in the moved folder: $(ls -A d.old)" '[ -z "$(ls -A d.old)" ]'
    fi
    check "try $try: nothing in the new folder: $(ls -A d)" '[ -z "$(ls -A d)" ]'
  done
  echo "folder_moved ($how): $tries tries"
}

# HOW END: the job under that limit or environment ends within 30 s with
# status 1 and one line; END is the line's end (for a TMPDIR or a refused
# limit, the words after "huevideo: "), and nothing is left; or (END
# "written") the job fits the limit and runs whole. The prefix's server is started
# first, as by any earlier job (but for a prefix of another user's, where
# this user can start none). huevideo's own part takes well under a
# second once wine-run has ended; wine-run, under a limit its server or
# desktop cannot start under, waits 10 s for them (20 s at times, under
# 32 open files) before it gives up.
case_host_cannot_start() {
  local how=$1 end=$2 program=$HUEVIDEO runner=()
  local begin="huevideo: in.mp4: filter: the host program ended before it gave back its frames (status "
  local bound=30000 warm=yes
  # A prefix of the case's own, whose processes are this job's alone.
  export HUE_WINE_PREFIX="$WORK/prefix"
  cp -a "$WIN32/wineprefix" "$HUE_WINE_PREFIX"
  rm -f "$HUE_WINE_PREFIX"/.desktop-* "$HUE_WINE_PREFIX"/.server-ready
  mkdir readonly
  chmod 555 readonly
  case $how in
    ulimit\ -n\ 16) runner=(bash -c "$how && exec \"\$0\" \"\$@\"") begin="huevideo: " ;;
    ulimit*) runner=(bash -c "$how && exec \"\$0\" \"\$@\"") ;;
    TMPDIR=readonly)
      # (root may write anywhere: a user of the case's own)
      need_root
      make_user user
      chmod 1777 . # (sticky, as /tmp: wine-run refuses a prefix whose folder anyone may replace)
      runner=(runuser -u "$user" -- env "TMPDIR=$WORK/readonly" "HUE_WINE_PREFIX=$HUE_WINE_PREFIX")
      begin="huevideo: TMPDIR=$WORK/readonly"
      ;;
    TMPDIR=*) runner=(env "$how") begin="huevideo: " ;;
    prefix\ of\ another\ user)
      # The tree's prefix is root's: another user's job is refused by wine-run.
      need_root
      make_user user
      chmod 1777 . # (sticky, as /tmp: wine-run refuses a prefix whose folder anyone may replace)
      runner=(runuser -u "$user" -- env HOME="$WORK" TMPDIR="$WORK" HUE_WINE_PREFIX="$HUE_WINE_PREFIX")
      warm=no
      ;;
  esac
  if [ "$warm" = yes ]; then
    # (the desktop that the server's first program starts needs a display)
    own_display
    "$WIN32/wine-run" cmd /c exit >/dev/null 2>&1 || fail "the prefix's server does not start"
  fi
  local start status=0
  start=$(now_ms)
  timeout -k 5 60 "${runner[@]}" "$program" -y in.mp4 out.mkv 2>job.err || status=$?
  local took=$(($(now_ms) - start))
  check "ends within $((bound / 1000)) s: $took ms" '[ "$took" -lt "$bound" ]'
  if [ "$end" = written ]; then
    check "the job runs whole under the limit: status $status: $(cat job.err)" '[ "$status" = 0 ] && [ "$(frames_of out.mkv)" = 25 ]'
    check "no Wine process of the job left: $(wine_processes)" '[ -z "$(wine_processes)" ]'
    return
  fi
  check "status 1: $status" '[ "$status" = 1 ]'
  check "one line: $(cat job.err)" '[ "$(lines_of job.err)" = 1 ]'
  local line
  line=$(cat job.err)
  check "the line begins \"$begin\"" '[ "${line:0:${#begin}}" = "$begin" ]'
  check "the line ends \"$end\"" '[ "${line: -${#end}}" = "$end" ]'
  check "no output, nothing left: $(ls -A)" '[ ! -e out.mkv ] && [ -z "$(leftovers .)" ]'
  check "no Wine process of the job left: $(wine_processes)" '[ -z "$(wine_processes)" ]'
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null || true
}

# BODY LINE [SECONDS]: huevideo's host tree is a stand-in whose wine-run
# runs BODY (sh); the job ends within SECONDS (5) with status 1 and the one
# line LINE, and nothing is left. A BODY that writes its own process id to
# stand-in.pid is checked to be ended by the job.
case_host_stand_in() {
  local body=$1 want=$2 seconds=${3:-5}
  mkdir -p stand-in/bin
  : >stand-in/bin/vfhost.exe
  printf '#!/bin/sh\n%s\n' "$body" >stand-in/wine-run
  chmod +x stand-in/wine-run
  local start status=0
  start=$(now_ms)
  VFHOST_BUILD=$WORK/stand-in timeout -k 5 $((seconds + 60)) "$HUEVIDEO" -y in.mp4 out.mkv 2>job.err || status=$?
  local took=$(($(now_ms) - start))
  check "ends within $seconds s: $took ms" '[ "$took" -lt $((seconds * 1000)) ]'
  check "status 1: $status" '[ "$status" = 1 ]'
  check "one line: $(cat job.err)" '[ "$(cat job.err)" = "$want" ]'
  check "no output, nothing left: $(ls -A)" '[ ! -e out.mkv ] && [ -z "$(leftovers .)" ]'
  [ ! -s stand-in.pid ] || check "the stand-in was ended" '! kill -0 "$(cat stand-in.pid)" 2>/dev/null'
  [ ! -s holder.pid ] || kill "$(cat holder.pid)" 2>/dev/null || true
}

# memory_group BYTES: a memory cgroup of the case's own (as root) that
# allows BYTES, named in MEMORY_GROUP, and a Wine prefix of the case's own:
# a server the job starts lives in the group, and is ended before the group
# is removed.
memory_group() {
  need_root
  local name="hueb-$CASE-$$" limit_file
  MEMORY_GROUP=""
  if [ -f /sys/fs/cgroup/cgroup.controllers ] && grep -qw memory /sys/fs/cgroup/cgroup.subtree_control 2>/dev/null; then
    MEMORY_GROUP=/sys/fs/cgroup/$name limit_file=memory.max
  elif [ -d /sys/fs/cgroup/memory ]; then
    MEMORY_GROUP=/sys/fs/cgroup/memory/$name limit_file=memory.limit_in_bytes
  fi
  if [ -z "$MEMORY_GROUP" ] || ! mkdir "$MEMORY_GROUP" 2>/dev/null; then
    echo "shared.$CASE: skipped: no memory cgroup can be made here"
    exit 77
  fi
  GROUPS_MADE+=("$MEMORY_GROUP")
  echo "$1" >"$MEMORY_GROUP/$limit_file"
  export HUE_WINE_PREFIX="$WORK/prefix"
  cp -a "$WIN32/wineprefix" "$HUE_WINE_PREFIX"
  rm -f "$HUE_WINE_PREFIX"/.desktop-* "$HUE_WINE_PREFIX"/.server-ready
}

# HOW WANT: a job under a memory limit (HOW: "ulimit -v KB" or "cgroup
# MB", a cgroup of the case's own, as root) is refused before any work with
# the line WANT (for a cgroup, the line's start: what it has left varies),
# or (WANT "written") runs and writes its output.
case_memory_limit() {
  local how=$1 want=$2 input=in.mp4 output=out.mkv runner=()
  [ "${want#huevideo: in.png}" = "$want" ] || input=in.png output=out.png
  local group=""
  case $how in
    ulimit\ -v*) runner=(bash -c "$how && exec \"\$0\" \"\$@\"") ;;
    cgroup*)
      memory_group $((${how#cgroup } << 20))
      group=$MEMORY_GROUP
      runner=(bash -c "echo \$\$ >$group/cgroup.procs && exec \"\$0\" \"\$@\"")
      ;;
  esac
  local start status=0
  start=$(now_ms)
  timeout -k 5 60 "${runner[@]}" "$HUEVIDEO_PLAIN" -y "$input" "$output" 2>job.err || status=$?
  local took=$(($(now_ms) - start)) line
  line=$(cat job.err)
  if [ "$want" = written ]; then
    check "the job fits and runs: status $status: $line" '[ "$status" = 0 ] && [ -s "$output" ]'
    return
  fi
  check "refused: status $status" '[ "$status" = 1 ]'
  check "at once, before any work: $took ms" '[ "$took" -lt 3000 ]'
  if [ -n "$group" ]; then
    local limit=" left of the ${how#cgroup } MB it allows"
    check "one line: $line" '[ "$(lines_of job.err)" = 1 ] && [ "${line:0:${#want}}" = "$want" ] && [[ "$line" == *"$limit"* ]]'
  else
    check "one line: $line" '[ "$line" = "$want" ]'
  fi
  check "no output, nothing left: $(ls -A)" '[ ! -e "$output" ] && [ -z "$(leftovers .)" ]'
}

# HOW INPUT OUTPUT SIDE: a job under a limit (HOW: "cgroup", a memory
# cgroup of the case's own, or "ulimit -v") set just under (SIDE "under")
# or just over ("over") what huevideo estimates the job needs, its encoder
# (chosen by OUTPUT's name) counted. The estimate is the note a first run
# writes with --loglevel info before a ulimit -v too small for Wine refuses
# it. Under it, the job is refused before any work in one line naming the
# need and the limit; over it, the job runs and writes its output.
case_memory_estimate() {
  local how=$1 input=$2 output=$3 side=$4 status=0 note
  (ulimit -v 1048576 && exec timeout -k 5 60 "$HUEVIDEO_PLAIN" --loglevel info -y "$input" "$output") 2>probe.err ||
    status=$?
  note=$(grep -a ': the job needs about ' probe.err || true)
  check "the estimate is told before the refusal: $note" '[ -n "$note" ] && [ "$status" = 1 ] && [ ! -e "$output" ]'
  [ -n "$note" ] || return
  # "N MB" (or "N.N GB") of memory, of huevideo's address space, of the
  # host program's, in MB.
  local figures memory space host
  figures=$(sed -E 's/.* about ([0-9.]+ [MG]B) of memory and ([0-9.]+ [MG]B) of address space.* the host program ([0-9.]+ [MG]B) of .*/\1 \2 \3/' <<<"$note" |
    awk '{ for (k = 1; k < NF; k += 2) printf "%.0f ", $k * ($(k + 1) == "GB" ? 1024 : 1) }')
  read -r memory space host <<<"$figures"
  check "the note's figures: $memory $space $host" '[ -n "$host" ] && [ "$memory" -gt 0 ] && [ "$space" -gt 0 ]'
  [ -n "$host" ] || return
  local runner=() limit want start
  case $how in
    cgroup)
      # (what others hold in the group is its use less huevideo's own: a
      # little room over the need for the group's own pages)
      limit=$([ "$side" = under ] && echo $((memory - 16)) || echo $((memory + 48)))
      memory_group $((limit << 20))
      runner=(bash -c "echo \$\$ >$MEMORY_GROUP/cgroup.procs && exec \"\$0\" \"\$@\"")
      want="huevideo: $input: filter: the job needs about $memory MB of memory ("
      ;;
    ulimit\ -v)
      # Each process under it: the host program's need or huevideo's,
      # whichever is more, binds.
      local binding=$((space > host ? space : host))
      limit=$([ "$side" = under ] && echo $((binding - 32)) || echo $((binding + 32)))
      runner=(bash -c "ulimit -v $((limit << 10)) && exec \"\$0\" \"\$@\"")
      want="huevideo: $input: filter: the job needs about $space MB of address space ("
      [ "$space" -gt "$host" ] || want="huevideo: $input: filter: the host program needs at least $host MB of address space under Wine"
      ;;
  esac
  echo "shared.$CASE: estimate $memory MB of memory, $space MB of address space (the host program $host MB); $how at $limit MB"
  status=0
  start=$(now_ms)
  timeout -k 5 120 "${runner[@]}" "$HUEVIDEO_PLAIN" -y "$input" "$output" 2>job.err || status=$?
  local took=$(($(now_ms) - start)) line
  line=$(cat job.err)
  if [ "$side" = over ]; then
    check "the job fits and runs: status $status: $line" '[ "$status" = 0 ] && [ -s "$output" ]'
    return
  fi
  check "refused: status $status" '[ "$status" = 1 ]'
  check "at once, before any work: $took ms" '[ "$took" -lt 3000 ]'
  check "one line, the need first: $line" '[ "$(lines_of job.err)" = 1 ] && [ "${line:0:${#want}}" = "$want" ]'
  if [ "$how" = cgroup ]; then
    check "it names the limit: $line" '[[ "$line" == *" left of the $limit MB it allows; allow more, or give the job "* ]]'
  else
    check "it names the limit: $line" '[[ "$line" == *", and ulimit -v allows each process $limit MB"* ]]'
  fi
  check "no output, nothing left: $(ls -A)" '[ ! -e "$output" ] && [ -z "$(leftovers .)" ]'
}

# ---- The runner


if [ "$CASE" = fixtures ]; then
  rm -rf "$FIXTURES"
  mkdir -p "$FIXTURES"
  cd "$FIXTURES"
  fixture_clips >fixtures.log 2>&1 || fail "clips: $(cat fixtures.log)"
  echo "shared fixtures in $FIXTURES: $(ls | grep -v '\.log$' | tr '\n' ' ')"
  checks_result shared.fixtures
  exit
fi

mapfile -t fields < <(row_fields "$CASE") || true
[ "${#fields[@]}" -ge 2 ] || { echo "shared_machine: no case \"$CASE\" in $TABLE" >&2; exit 2; }
function=case_${fields[1]}
arguments=("${fields[@]:2}")
declare -F "$function" >/dev/null || { echo "shared_machine: $CASE: no function $function" >&2; exit 2; }
WORK="$WIN32/e2e/shared/$CASE"
GROUPS_MADE=()
cleanup() {
  local group
  # (first the servers: one a job started in a group of the case's lives in it)
  [ -z "${HUE_WINE_PREFIX:-}" ] || WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -k 2>/dev/null || true
  # (and the desktop keeper, which may start a server of its own on the
  # prefix after that one has gone, and would then live on, warm, for minutes)
  [ -z "${HUE_WINE_PREFIX:-}" ] ||
    "$HERE/../support/signal_own.py" KILL "env:WINEPREFIX=$HUE_WINE_PREFIX" --wait 10 >/dev/null || true
  [ -z "${HUE_WINE_PREFIX:-}" ] || WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -w 2>/dev/null ||
    echo "shared.$CASE: the prefix's server did not end within 30 s of wineserver -k"
  for group in "${GROUPS_MADE[@]}"; do
    # What the job started in the case's group and left (Wine's server and
    # services, where wineserver -k did not reach them) is the case's own.
    "$HERE/../support/signal_own.py" KILL "cgroup:$group" --wait 10 >/dev/null || true
    # (the kernel frees the group a moment after its last process ends)
    for _ in $(seq 50); do rmdir "$group" 2>/dev/null && break; sleep 0.2; done
    [ ! -d "$group" ] || echo "shared.$CASE: the cgroup $group could not be removed: $(cat "$group/cgroup.procs" | xargs)"
  done
  [ -z "$XVFB" ] || signal_child TERM "$XVFB" || true
  stop_servers
  remove_users
  cd /
  rm -rf "$WORK" "$WORK.tmp"
}
trap cleanup EXIT
rm -rf "$WORK" "$WORK.tmp"
mkdir -p "$WORK" "$WORK.tmp"
chmod 755 "$WORK" "$WORK.tmp"
export TMPDIR="$WORK.tmp"
cd "$WORK"
for clip in in.mp4 in.png long.mp4 big.mp4; do
  [ -f "$FIXTURES/$clip" ] || { echo "shared.$CASE: the fixture $clip is missing: run shared.fixtures first" >&2; exit 1; }
  cp "$FIXTURES/$clip" .
done
chmod 644 ./*
echo "shared.$CASE: $function$(printf ' "%s"' "${arguments[@]}"), in $WORK"
# (a failed check is counted, and the case goes on to its other checks)
set +e
trap - ERR
"$function" "${arguments[@]}"
if ! checks_result "shared.$CASE"; then
  echo "rerun alone: ctest --test-dir $WIN32 -R '^shared\\.$CASE\$' --output-on-failure"
  exit 1
fi
