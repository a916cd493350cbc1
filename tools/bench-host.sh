#!/bin/sh
# Whole-process figures of the host program beside its peers, side by side in
# one run, on files in /dev/shm so that no disk is timed:
#   - a raw clip (raw file to raw file) through vfhost render --raw at several
#     --threads, and through ffmpeg's huesaturation with its default threads
#     and with one thread;
#   - clips of several sizes, vfhost at its default threads beside ffmpeg;
#   - one picture (PNG to PNG) through vfhost render --picture beside
#     ImageMagick's -modulate, and Wine's own start-up (vfhost info).
# Every figure is the best of REPEAT runs (default 3). Lines are
#   clip tool=vfhost threads=4 size=1920x1080 frames=300 seconds=0.812 fps=369.5
#   picture tool=imagemagick size=1920x1080 seconds=0.171
#   start tool=wine seconds=0.270
# which tools/plot-performance.py reads.
#   tools/bench-host.sh [FRAMES]   (default 300 frames of 1920x1080)
# The host program and module come from build/win32 (a Release build), or
# from VFHOST_BUILD.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VFHOST_BUILD:-$ROOT/build/win32}
FRAMES=${1:-300}
REPEAT=${REPEAT:-3}
THREADS=${THREADS:-"1 2 4 8 $(nproc)"}
SIZES=${SIZES:-"640x360 1280x720 1920x1080 3840x2160"}
case "$FRAMES" in
  "" | *[!0-9]* | 0) echo "bench-host: the frame count \"$FRAMES\" is not a whole number above 0" >&2; exit 2 ;;
esac
if [ ! -f "$BUILD/bin/hue.vft" ] || [ ! -f "$BUILD/bin/vfhost.exe" ]; then
  echo "bench-host: $BUILD has no hue.vft and vfhost.exe (run tools/build.sh)" >&2
  exit 1
fi
for tool in ffmpeg convert; do
  command -v "$tool" >/dev/null || { echo "bench-host: $tool is not installed" >&2; exit 1; }
done

WORK=$(mktemp -d /dev/shm/bench-host.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM
MODULE="$BUILD/bin/hue.vft"
# Hue +37 degrees, saturation -25 %, for the whole clip; ImageMagick's hue is
# 100 + degrees * 100 / 180.
KEYS="0:37,-25"
FF_FILTER="huesaturation=hue=37:saturation=-0.25"
IM_MODULATE="100,75,120.56"

vfhost() { VFHOST_BUILD="$BUILD" "$ROOT/tools/vfhost" "$@"; }

# Best of REPEAT wall-clock times of a command, in nanoseconds.
best_ns() {
  best=""
  i=0
  while [ "$i" -lt "$REPEAT" ]; do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}

clip_line() { # tool threads size frames ns
  awk -v tool="$1" -v th="$2" -v s="$3" -v n="$4" -v ns="$5" 'BEGIN {
    printf "clip tool=%s threads=%s size=%s frames=%d seconds=%.3f fps=%.1f\n", tool, th, s, n, ns / 1e9, n * 1e9 / ns }'
}

make_clip() { # size frames
  ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=$1:rate=25" -frames:v "$2" \
    -pix_fmt bgr24 -f rawvideo -y "$WORK/clip-$1.bgr"
}
ours() { # size threads
  vfhost render "$MODULE" --keys "$KEYS" --threads "$2" --raw "$1" "$WORK/clip-$1.bgr" "$WORK/out.bgr"
}
theirs() { # size, then ffmpeg's thread options
  size=$1
  shift
  ffmpeg -hide_banner -loglevel error "$@" -f rawvideo -pix_fmt bgr24 -s "$size" -i "$WORK/clip-$size.bgr" \
    -vf "$FF_FILTER" -f rawvideo -pix_fmt bgr24 -y "$WORK/out.bgr"
}
frames_for() { # size: 4K clips are a quarter as long, to keep within /dev/shm
  case "$1" in 3840x2160) echo $(((FRAMES + 3) / 4)) ;; *) echo "$FRAMES" ;; esac
}

echo "# $(date -u +%Y-%m-%dT%H:%MZ) $(nproc) processors, $(uname -m); best of $REPEAT; a shared machine"
vfhost info "$MODULE" >/dev/null # the Wine prefix, once

SIZE=1920x1080
make_clip "$SIZE" "$FRAMES"
ours "$SIZE" 1 # the page cache
clip_line ffmpeg default "$SIZE" "$FRAMES" "$(best_ns theirs "$SIZE")"
clip_line ffmpeg 1 "$SIZE" "$FRAMES" "$(best_ns theirs "$SIZE" -threads 1 -filter_threads 1)"
for t in $THREADS; do
  clip_line vfhost "$t" "$SIZE" "$FRAMES" "$(best_ns ours "$SIZE" "$t")"
done
rm -f "$WORK/clip-$SIZE.bgr" "$WORK/out.bgr"

DEFAULT_THREADS=$(nproc)
for size in $SIZES; do
  n=$(frames_for "$size")
  make_clip "$size" "$n"
  clip_line ffmpeg default "$size" "$n" "$(best_ns theirs "$size")"
  clip_line vfhost "$DEFAULT_THREADS" "$size" "$n" "$(best_ns ours "$size" "$DEFAULT_THREADS")"
  rm -f "$WORK/clip-$size.bgr" "$WORK/out.bgr"
done

# One picture end to end, and what Wine's start-up alone takes.
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=$SIZE" -frames:v 1 -y "$WORK/picture.png"
picture_ours() { vfhost render "$MODULE" --keys "$KEYS" --picture 0 "$WORK/picture.png" "$WORK/out.png"; }
picture_theirs() { convert "$WORK/picture.png" -modulate "$IM_MODULATE" "$WORK/out-im.png"; }
start_only() { vfhost info "$MODULE"; }
for what in ours theirs; do
  ns=$(best_ns "picture_$what")
  tool=vfhost
  [ "$what" = theirs ] && tool=imagemagick
  awk -v tool="$tool" -v s="$SIZE" -v ns="$ns" 'BEGIN { printf "picture tool=%s size=%s seconds=%.3f\n", tool, s, ns / 1e9 }'
done
awk -v ns="$(best_ns start_only)" 'BEGIN { printf "start tool=wine seconds=%.3f\n", ns / 1e9 }'
