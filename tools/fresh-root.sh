#!/bin/bash
# Tries the tree as a new user would, on fresh Debian 12 machines: two roots
# made by mmdebstrap of Debian's required and important packages with git,
# ca-certificates and sudo (nothing else), entered with chroot.
#   1. In the first, as root: the tree's committed HEAD cloned, the README's
#      two commands run in the order it gives them, then tools/package.sh.
#   2. In the second: the .deb installed by the README's lines for another
#      machine, then, as a user made there, huevideo on a clip and a picture,
#      and the frei0r plug-in in ffmpeg and in melt; then the README's lines
#      for removing it, after which nothing of it or of the user's jobs is
#      left (no process, no prefix).
# Each step is printed with its status, its time and what apt downloaded for
# it. The roots are unmounted and removed on exit, Ctrl-C included.
#
#   tools/fresh-root.sh
#
# The base tarball is made once and kept in ~/.cache/hue/fresh-root (or under
# $XDG_CACHE_HOME), named by what made it; HUE_FRESH_WORK names the folder the
# roots are made in (default /var/tmp), HUE_FRESH_KEEP=1 keeps them (and their
# logs) for a look afterwards; else the last run's logs are kept in the
# cache folder's last-logs. It needs root (mounts, chroot) and takes a
# while: it is not part of the CI run.
set -euo pipefail
# Read whole before it runs (a block), so that an edit of this file while a
# run takes its half hour does not change what that run does.
{
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/hue/fresh-root
WORKDIR=${HUE_FRESH_WORK:-/var/tmp}
SUITE=bookworm
INCLUDE=git,ca-certificates,sudo
PATH_IN_ROOT=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
USER_IN_ROOT=hue-user
# The user's Wine warm time (HUE_WINE_WARM_SECONDS, as the README gives it):
# short, so that the Wine processes' end after the last job can be awaited.
USER_WARM=20

say() { printf '%s\n' "fresh-root: $*" >&2; }
die() { say "$*"; exit 1; }
# The machine's load as a step ends (1, 5 and 15 minutes): the roots share
# the machine with whatever else runs, which a step's time depends on.
load() { cut -d' ' -f1-3 /proc/loadavg; }

[ "$(id -u)" -eq 0 ] || die "run it as root (it mounts and enters chroots)"
git -C "$ROOT" rev-parse --verify -q HEAD >/dev/null || die "$ROOT has no commit to clone"
if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
  say "note: uncommitted changes in $ROOT are not tried (the committed HEAD is cloned)"
fi
HEAD_COMMIT=$(git -C "$ROOT" rev-parse HEAD)

STARTED=$(date +%s)
say "started $(date '+%F %T %Z'), load $(load)"
RUN=$(mktemp -d "$WORKDIR/hue-fresh-root.XXXXXX")
LOGS=$RUN/logs
mkdir -p "$LOGS"
# The README the commands come from: the committed one, as the clone has it.
README=$RUN/README.md
git -C "$ROOT" show "$HEAD_COMMIT:README.md" >"$README"
ROOTS=()

# --- The roots' lives -----------------------------------------------------

# Every process whose root is the chroot's: the roots' Wine servers and
# desktops outlive the commands that started them.
procs_in() {
  local dir=$1 proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$dir" ] && echo "${proc#/proc/}"
  done
  return 0
}

# TERM, a few seconds to end, then KILL, again for as long as anything is
# found: Wine's services start one another while the server goes down.
end_procs_in() {
  local dir=$1 pids _
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    pids=$(procs_in "$dir")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null || true
    for _ in $(seq 30); do
      [ -n "$(procs_in "$dir")" ] || return 0
      sleep 0.1
    done
    pids=$(procs_in "$dir")
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
  done
  [ -z "$(procs_in "$dir")" ] || say "processes still run in $dir: $(procs_in "$dir" | xargs)"
}

mounts_under() { findmnt -rn -o TARGET | awk -v d="$1" 'index($0, d "/") == 1 || $0 == d' | sort -r; }

unmount_all() {
  local dir=$1 target _
  for _ in 1 2 3; do
    while read -r target; do
      [ -z "$target" ] || umount -R "$target" 2>/dev/null || true
    done < <(mounts_under "$dir")
    [ -n "$(mounts_under "$dir")" ] || return 0
    sleep 0.5
  done
  # A mount still busy is detached: nothing below the root is removed while
  # anything of the machine's own is mounted there.
  while read -r target; do
    [ -z "$target" ] || umount -R -l "$target" 2>/dev/null || true
  done < <(mounts_under "$dir")
  [ -z "$(mounts_under "$dir")" ]
}

remove_root() {
  local dir=$1
  end_procs_in "$dir"
  if ! unmount_all "$dir"; then
    say "cannot unmount everything under $dir: left in place"
    return 1
  fi
  [ "${HUE_FRESH_KEEP:-0}" = 1 ] || rm -rf --one-file-system "$dir"
}

cleanup() {
  # Everything is tried, whatever fails on the way.
  set +e
  local dir
  for dir in "${ROOTS[@]}"; do
    remove_root "$dir" || true
  done
  if [ "${HUE_FRESH_KEEP:-0}" = 1 ]; then
    say "kept $RUN (roots unmounted, logs in $LOGS)"
  else
    # The last run's logs stay, for a look at what failed.
    mkdir -p "$CACHE"
    rm -rf "$CACHE/last-logs"
    mv "$LOGS" "$CACHE/last-logs" && say "the logs: $CACHE/last-logs"
    rm -rf --one-file-system "$RUN"
  fi
}
on_signal() {
  trap '' INT TERM HUP
  say "stopped by SIG$1: removing the roots"
  # The running step's process group (mmdebstrap, chroot and what runs
  # there; what left the group in a root is ended with the root).
  [ -z "$STEP_PID" ] || kill -TERM -- "-$STEP_PID" 2>/dev/null || true
  exit $((128 + $2))
}
STEP_PID=""
trap cleanup EXIT
trap 'on_signal INT 2' INT
trap 'on_signal TERM 15' TERM
trap 'on_signal HUP 1' HUP

# --- Steps ----------------------------------------------------------------

minsec() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
mb() { awk -v b="$1" 'BEGIN { printf "%.0f MB", b / 1e6 }'; }

# Bytes of packages apt has fetched into a root so far (the roots keep
# them, see new_root; package lists aside, which apt stores unpacked).
fetched() {
  local dir=$1
  find "$dir/var/cache/apt/archives" -maxdepth 1 -type f -name '*.deb' -printf '%s\n' 2>/dev/null |
    awk '{ s += $1 } END { print s + 0 }'
}

# step NAME ROOT COMMAND...: runs COMMAND (in the background, so that a
# signal is handled at once, and in a process group of its own: job control
# is on), logs it, prints its status, time and download.
set -m
step() {
  local name=$1 dir=$2 log before start status elapsed got
  shift 2
  log="$LOGS/$(printf '%02d' $((${#STEP_LOG[@]} + 1)))-$(printf '%s' "$name" | tr -c 'A-Za-z0-9.-' '_').log"
  STEP_LOG+=("$log")
  before=$(fetched "$dir")
  start=$(date +%s)
  say "$name ..."
  "$@" >"$log" 2>&1 </dev/null &
  STEP_PID=$!
  status=0
  wait "$STEP_PID" || status=$?
  STEP_PID=""
  elapsed=$(($(date +%s) - start))
  got=$(($(fetched "$dir") - before))
  if [ "$status" -eq 0 ]; then
    say "$name: ok in $(minsec "$elapsed"), $(mb "$got") of packages fetched, load $(load)"
  else
    say "$name: FAILED (status $status) in $(minsec "$elapsed"), $(mb "$got") of packages fetched, load $(load); the log's end:"
    tail -n 40 "$log" | sed 's/^/    /' >&2
    FAILED+=("$name")
  fi
  return "$status"
}
STEP_LOG=()
FAILED=()

# in_root ROOT USER SCRIPT: SCRIPT in the root as USER (root or the user made
# there), with nothing of this machine's environment.
in_root() {
  local dir=$1 who=$2 script=$3 home=/root
  if [ "$who" = root ]; then
    chroot "$dir" /usr/bin/env -i HOME=/root PATH="$PATH_IN_ROOT" TERM=dumb \
      ${HUE_DISPLAY:+HUE_DISPLAY=$HUE_DISPLAY} /bin/bash -c "$script"
  else
    home=/home/$who
    chroot "$dir" /usr/sbin/runuser -u "$who" -- /usr/bin/env -i HOME="$home" USER="$who" \
      PATH="$PATH_IN_ROOT" TERM=dumb HUE_WINE_WARM_SECONDS="$USER_WARM" /bin/bash -c "$script"
  fi
}

# --- The base tarball -----------------------------------------------------

SOURCES=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$file" ] && SOURCES+=("$file")
done
[ ${#SOURCES[@]} -gt 0 ] || die "no apt sources on this machine (/etc/apt/sources.list, /etc/apt/sources.list.d)"
# This machine's apt settings that decide whether its sources can be read
# at all (a mirror's snapshot has an expired Release date).
APTOPTS=()
CHECK_VALID=""
eval "$(apt-config shell CHECK_VALID Acquire::Check-Valid-Until 2>/dev/null)"
if [ "$CHECK_VALID" = false ]; then
  APTOPTS+=(--aptopt='Acquire::Check-Valid-Until "false"')
fi
KEY=$( { echo "$SUITE $INCLUDE ${APTOPTS[*]}"; cat "${SOURCES[@]}"; } | sha256sum | cut -c1-16)
BASE=$CACHE/$SUITE-base-$KEY.tar

make_base() {
  command -v mmdebstrap >/dev/null 2>&1 ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap
  mkdir -p "$CACHE"
  mmdebstrap --variant=important --include="$INCLUDE" "${APTOPTS[@]}" "$SUITE" "$BASE.part.tar" "${SOURCES[@]}" &&
    mv -f "$BASE.part.tar" "$BASE"
}

if [ -f "$BASE" ]; then
  say "base tarball: cached, $BASE ($(mb "$(stat -c %s "$BASE")"))"
else
  step "base tarball (mmdebstrap $SUITE)" "$RUN" make_base || exit 1
  say "base tarball: $BASE ($(mb "$(stat -c %s "$BASE")"))"
fi

# new_root NAME: a root unpacked from the base with the machine's files a
# chroot needs mounted, each a slave so that nothing done there reaches the
# machine's own.
new_root() {
  local dir=$RUN/$1
  mkdir "$dir"
  ROOTS+=("$dir")
  # The root is a mount point of its own, as a machine's is: a program that
  # makes a mount namespace there can then change the root's propagation.
  mount --bind "$dir" "$dir" && mount --make-private "$dir"
  tar -xpf "$BASE" -C "$dir" --numeric-owner
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf"
  # apt (not apt-get) deletes what it fetched once installed: kept here, to
  # be counted.
  printf '%s\n' 'APT::Keep-Downloaded-Packages "true";' 'Binary::apt::APT::Keep-Downloaded-Packages "true";' \
    >"$dir/etc/apt/apt.conf.d/99fresh-root-keep-packages"
  mount -t proc proc "$dir/proc"
  mount --rbind /sys "$dir/sys" && mount --make-rslave "$dir/sys"
  mount --bind /dev "$dir/dev" && mount --make-slave "$dir/dev"
  mount --bind /dev/pts "$dir/dev/pts" && mount --make-slave "$dir/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dir/dev/shm" && mount --make-private "$dir/dev/shm"
  BASE_MB=$(du -sm --one-file-system "$dir" | cut -f1)
}
BASE_MB=0
# What a root holds beyond the base: the packages installed, the tree and
# apt's cache aside.
installed_mb() {
  echo $(($(du -sm --one-file-system --exclude="$1/root/hue" --exclude="$1/var/cache/apt" "$1" | cut -f1) - BASE_MB))
}

# An X display number no one on this machine uses: roots share its network,
# so its abstract X sockets too.
free_display() {
  local n
  for n in $(seq 140 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix && continue
    echo "$n"
    return 0
  done
  return 1
}

# Lines of the README's fenced block that follows the line MARK.
readme_block() {
  awk -v mark="$1" '
    !seen && index($0, mark) == 1 { seen = 1; next }
    seen == 1 && /^```/ { seen = 2; next }
    seen == 2 && /^```/ { exit }
    seen == 2 { print }' "$README"
}

# --- 1. The tree in a fresh root, as root ---------------------------------

A=$RUN/build-root
say "first root: $A (the tree at ${HEAD_COMMIT:0:12})"
new_root build-root
git clone -q --no-hardlinks --no-checkout "$ROOT" "$A/root/hue"
git -C "$A/root/hue" checkout -q --detach "$HEAD_COMMIT"
HUE_DISPLAY=$(free_display) || die "no free X display number between 140 and 199"
export HUE_DISPLAY

# The README's first block: the two commands, in its order.
mapfile -t COMMANDS < <(awk '/^```sh$/ { f = 1; next } f && /^```/ { exit } f' "$README")
[ ${#COMMANDS[@]} -gt 0 ] || die "README.md starts with no sh block of commands"
# Each runs whatever the one before gave, as a user would go on.
for command in "${COMMANDS[@]}"; do
  step "first root: $command" "$A" in_root "$A" root "cd /root/hue && $command" || true
  # The suite's count of tests run again after their Wine server went away.
  reruns=$(grep -h '^== reruns:' "${STEP_LOG[-1]}" | tail -n 1 || true)
  [ -z "$reruns" ] || say "first root: $command: ${reruns#== }"
done
step "first root: tools/package.sh" "$A" in_root "$A" root "cd /root/hue && tools/package.sh" || exit 1
say "first root: $(installed_mb "$A") MB installed beyond the base, the tree $(du -sm "$A/root/hue" | cut -f1) MB with its builds"
DEBS=("$A"/root/hue/dist/*.deb)
[ ${#DEBS[@]} -eq 1 ] && [ -f "${DEBS[0]}" ] || die "tools/package.sh wrote no single .deb in dist/"
DEB=$RUN/$(basename "${DEBS[0]}")
cp "${DEBS[0]}" "$DEB"
say "the package: $(basename "$DEB") ($(mb "$(stat -c %s "$DEB")"))"
remove_root "$A"
ROOTS=()

# --- 2. The package on another fresh machine --------------------------------

B=$RUN/install-root
say "second root: $B"
new_root install-root
cp "$DEB" "$B/root/"
mapfile -t INSTALL < <(readme_block "On another Debian 12 machine")
[ ${#INSTALL[@]} -gt 0 ] || die "README.md has no block after \"On another Debian 12 machine\""
for command in "${INSTALL[@]}"; do
  # apt asks before it installs: the answer a user gives.
  step "second root: $command" "$B" in_root "$B" root "cd /root && yes | $command" || exit 1
  say "second root: $(installed_mb "$B") MB installed beyond the base"
done

step "second root: a user" "$B" in_root "$B" root "useradd -m -s /bin/bash $USER_IN_ROOT" || exit 1

# What the user runs, each with its checks. A clip and a picture made by
# ffmpeg's test source; huevideo and the plug-in (in ffmpeg and melt) on
# them. The picture through huevideo (the module under Wine) and through
# the plug-in in ffmpeg must be the same bytes: one pixel code.
USER_STEPS=(
  "huevideo --version|huevideo --version | grep -q '^huevideo [0-9]'"
  "a clip and a picture|ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -pix_fmt yuv420p -c:v libx264 clip.mp4 &&
     ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=96x64 -frames:v 1 -pix_fmt rgb24 picture.png"
  "huevideo on the clip|huevideo clip.mp4 hue.mp4 --keys '0:-10,-10 30:120,40' &&
     n=\$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 hue.mp4) &&
     { [ \"\$n\" = 60 ] || { echo \"hue.mp4 has \$n frames, not 60\"; exit 1; }; }"
  "huevideo on the picture|huevideo picture.png huevideo.png --keys 0:90,40"
  "the plug-in in ffmpeg|ffmpeg -nostdin -v error -i picture.png -vf \"frei0r=filter_name=huesatkeys:filter_params='0.75|0.7'\" frei0r.png &&
     for f in picture huevideo frei0r; do ffmpeg -nostdin -v error -i \$f.png -f rawvideo -pix_fmt rgb24 \$f.rgb; done &&
     cmp huevideo.rgb frei0r.rgb && ! cmp -s picture.rgb frei0r.rgb"
  "the plug-in in melt|melt -quiet clip.mp4 -filter frei0r.huesatkeys 0=0.75 1=0.7 -consumer avformat:melt.mkv vcodec=ffv1 an=1 &&
     melt -quiet clip.mp4 -consumer avformat:plain.mkv vcodec=ffv1 an=1 &&
     for f in melt plain; do ffmpeg -nostdin -v error -i \$f.mkv -frames:v 1 -f rawvideo -pix_fmt rgb24 \$f.rgb; done &&
     ! cmp -s melt.rgb plain.rgb"
)
# The host program is not on the PATH: the README's line for its version.
VFHOST_VERSION=$(grep -o '`/usr/lib/[^`]*/vfhost\.exe --version`' "$README" | head -n 1 | tr -d '`')
USER_STEPS+=("the host program's version, as the README gives it|[ -n '$VFHOST_VERSION' ] && $VFHOST_VERSION | grep -q '^vfhost [0-9]'")
for entry in "${USER_STEPS[@]}"; do
  step "second root, as $USER_IN_ROOT: ${entry%%|*}" "$B" in_root "$B" "$USER_IN_ROOT" "cd && set -e; ${entry#*|}" || true
done

# What stays of the user's: the Wine prefix huevideo made, and its Wine
# processes once the package is removed.
PREFIX_IN_ROOT=$B/home/$USER_IN_ROOT/.cache/hue/wineprefix
if [ -d "$PREFIX_IN_ROOT" ]; then
  say "second root: $USER_IN_ROOT's Wine prefix ~/.cache/hue/wineprefix: $(du -sm "$PREFIX_IN_ROOT" | cut -f1) MB"
else
  say "second root: $USER_IN_ROOT has no Wine prefix in ~/.cache/hue/wineprefix"
fi
user_procs() {
  local uid pid
  uid=$(chroot "$B" id -u "$USER_IN_ROOT")
  for pid in $(procs_in "$B"); do
    [ "$(stat -c %u "/proc/$pid" 2>/dev/null)" = "$uid" ] && echo "$pid"
  done
  return 0
}
# Warm, then gone: the prefix's server ends by itself once the warm time
# after the last job is over, and nothing of the user's runs after it.
no_user_procs() {
  local left
  left=$(user_procs)
  [ -n "$left" ] || return 0
  echo "processes of $USER_IN_ROOT's still run:"
  # shellcheck disable=SC2086
  ps -o pid=,etime=,args= -p "$(echo $left | tr ' ' ,)"
  return 1
}
gone_by_themselves() {
  in_root "$B" "$USER_IN_ROOT" \
    "timeout $((USER_WARM + 60)) env WINEPREFIX=\$HOME/.cache/hue/wineprefix wineserver -w" || {
    echo "the server did not end within $((USER_WARM + 60)) s of the last job"
    return 1
  }
  no_user_procs
}
step "second root: the user's Wine ends by itself (warm for $USER_WARM s)" "$B" gone_by_themselves || true
# The README's removal: a line with sudo as root, the others as the user.
# Then nothing of the user's runs, the prefix is gone and so is the package.
mapfile -t REMOVAL < <(readme_block "**Removing.**")
[ ${#REMOVAL[@]} -gt 0 ] || die "README.md has no block after \"**Removing.**\""
for command in "${REMOVAL[@]}"; do
  case $command in
    sudo\ *) step "second root: $command" "$B" in_root "$B" root "cd /root && yes | $command" || true ;;
    *) step "second root, as $USER_IN_ROOT: $command" "$B" in_root "$B" "$USER_IN_ROOT" "cd && $command" || true ;;
  esac
done
removed() {
  no_user_procs || return 1
  [ ! -e "$PREFIX_IN_ROOT" ] || { echo "$PREFIX_IN_ROOT is still there"; return 1; }
  ! chroot "$B" dpkg-query -W -f='${Status}\n' hue-vft 2>/dev/null | grep -q 'install ok installed' ||
    { echo "hue-vft is still installed"; return 1; }
}
step "second root: nothing left of the package or the user's jobs" "$B" removed || true

TOOK=$(minsec $(($(date +%s) - STARTED)))
if [ ${#FAILED[@]} -gt 0 ]; then
  say "FAILED in $TOOK (the tree at ${HEAD_COMMIT:0:12}), ended $(date '+%T'), load $(load): ${#FAILED[@]} step(s):"
  printf '    %s\n' "${FAILED[@]}" >&2
  exit 1
fi
say "passed in $TOOK (the tree at ${HEAD_COMMIT:0:12}), ended $(date '+%T'), load $(load)"
exit 0
}
