#!/bin/bash
# The main job. Installs what is missing, builds, and renders through hue.vft:
#   tools/run.sh                          a sample clip, key-framed, with a before/after still
#   tools/run.sh INPUT OUTPUT [KEYS [TIME]]
#       a picture (.png .bmp .jpg, rendered at TIME, default 0) or a video
#       (anything ffmpeg reads; OUTPUT .mp4 .mkv .mov .webm .ts ...), with KEYS such as
#       "0:-10,-10 45:120,40 89:-90,-100" (time:hue,saturation, each time a frame
#       number or seconds such as 1.5); without KEYS the filter's own new keys
#       span the clip. An existing OUTPUT is replaced only if you say so.
# The work is done by huevideo (the native front end); the filter runs in the
# host program under Wine. The Wine server is shared and left running.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# VFHOST_BUILD names a win32 tree that is already built (as for tools/vfhost),
# HUEVIDEO a built front end; nothing is then built here.
OWN_TREE=1
[ -z "${VFHOST_BUILD:-}" ] || OWN_TREE=0
BUILD=${VFHOST_BUILD:-$ROOT/build/win32}
HUEVIDEO=${HUEVIDEO:-$ROOT/build/release/bin/huevideo}
# Where the sample job writes (RUN_OUT names another folder, as the tests do).
OUT=${RUN_OUT:-$ROOT/out}
SAMPLE_KEYS="0:-10,-10 45:120,40 89:-90,-100"
# The sample job's scratch folder; a global, so that the EXIT trap still
# names it after the function that made it has returned.
STILLS=""
trap '[ -z "$STILLS" ] || rm -rf "$STILLS"' EXIT

say() { printf '%s\n' "$*" >&2; }
die() { say "run.sh: $*"; exit 1; }

# What prepare() did last, so that a call with nothing changed since starts
# the work at once instead of checking packages and build trees (seconds).
STAMP=$ROOT/build/.run-prepared

# Whether the stamp is there, for the same trees, with the programs built,
# and nothing it covers changed after it: the set-up script and, for trees
# built here, their sources and build files.
prepared() {
  [ -f "$STAMP" ] && [ -x "$HUEVIDEO" ] && [ -x "$BUILD/wine-run" ] || return 1
  [ "$(cat "$STAMP")" = "$OWN_TREE $BUILD $HUEVIDEO" ] || return 1
  local newer=()
  [ "$OWN_TREE" = 0 ] || newer=("$ROOT/src" "$ROOT/cmake" "$ROOT/CMakeLists.txt" "$ROOT/tools/wine_desktop_keeper.c")
  [ -f "$BUILD/bin/vfhost.exe" ] || return 1
  [ -z "$(find "${newer[@]}" "$ROOT/tools/setup.sh" -newer "$STAMP" -print -quit 2>/dev/null)" ]
}

prepare() {
  prepared && return 0
  rm -f "$STAMP"
  # Stamped as of now, so an edit made while the build runs is seen next time.
  mkdir -p "$(dirname "$STAMP")"
  printf '%s\n' "$OWN_TREE $BUILD $HUEVIDEO" >"$STAMP.new"
  "$ROOT/tools/setup.sh"
  if [ "$OWN_TREE" = 1 ]; then
    mkdir -p "$ROOT/build"
    say "run.sh: building (log in build/run-build.log)"
    if ! { HUE_WIN32_ONLY=1 "$ROOT/tools/build.sh" &&
      (cd "$ROOT" && cmake --preset release && cmake --build --preset release --target huevideo -j "${HUE_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"); } >"$ROOT/build/run-build.log" 2>&1; then
      tail -n 30 "$ROOT/build/run-build.log" >&2
      die "the build failed"
    fi
  fi
  [ -x "$HUEVIDEO" ] || die "$HUEVIDEO: not built (run tools/build.sh or set HUEVIDEO)"
  # The Wine prefix, made once and quietly.
  "$BUILD/wine-run" cmd /c exit >/dev/null 2>&1 || true
  mv -f "$STAMP.new" "$STAMP"
}

huevideo() { "$HUEVIDEO" --host-build "$BUILD" "$@"; }

sample() {
  local out="$OUT"
  mkdir -p "$out"
  say "run.sh: making a sample clip with ffmpeg's test source"
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=30:duration=3 \
    -c:v libx264 -crf 18 -pix_fmt yuv420p "$out/sample.mp4"
  say "run.sh: rendering it through hue.vft with the keys $SAMPLE_KEYS"
  # The sample's files are this job's own: each run replaces them.
  huevideo -y "$out/sample.mp4" "$out/sample-hue.mp4" --keys "$SAMPLE_KEYS"

  # Frame 45 before and after, side by side.
  STILLS=$(mktemp -d "$out/.stills.XXXXXX")
  ffmpeg -nostdin -v error -y -i "$out/sample.mp4" -vf 'select=eq(n\,45)' -frames:v 1 "$STILLS/before.png"
  # Quiet: its "wrote" line would name the scratch file, not the still that
  # lands (named below); what goes wrong is still said.
  huevideo -q "$STILLS/before.png" "$STILLS/after.png" --keys "$SAMPLE_KEYS" --time 45
  ffmpeg -nostdin -v error -y -i "$STILLS/before.png" -i "$STILLS/after.png" \
    -filter_complex '[0][1]hstack=inputs=2' "$STILLS/before-after.png"
  mv -f "$STILLS/before-after.png" "$out/before-after.png"
  rm -rf "$STILLS"
  STILLS=""

  say ""
  say "sample clip:         $out/sample.mp4 (320x240, 30 fps, 90 frames)"
  say "rendered:            $out/sample-hue.mp4 (keys $SAMPLE_KEYS)"
  say "before/after still:  $out/before-after.png (frame 45)"
}

main() {
  case $# in
    0) prepare; sample ;;
    2 | 3 | 4)
      local args=("$1" "$2")
      if [ $# -ge 3 ] && [ -n "$3" ]; then args+=(--keys "$3"); fi
      if [ $# -ge 4 ]; then args+=(--time "$4"); fi
      prepare
      huevideo "${args[@]}"
      ;;
    *)
      sed -n '2,9s/^# \{0,1\}//p' "$0" >&2
      exit 2
      ;;
  esac
}

main "$@"
