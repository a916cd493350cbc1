#!/bin/sh
# Whole-process times, side by side: ffmpeg's huesaturation filter on one
# thread, and our host program rendering the same raw bgr24 clip through
# hue.vft under Wine; then their ratio. Both read the clip from a file and
# write their frames to /dev/null; each is run three times and its best time
# kept.
#   tools/bench-ffmpeg.sh [WIDTHxHEIGHT [FRAMES]]   (default 1920x1080, 250 frames)
# The host program's time includes starting Wine, about a tenth of a second,
# which a short clip does not hide.
# The host program and module come from build/win32, or from VFHOST_BUILD.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VFHOST_BUILD:-$ROOT/build/win32}
SIZE=${1:-1920x1080}
FRAMES=${2:-250}
case "$SIZE" in
  *[!0-9x]* | x* | *x | *x*x* | "") echo "bench-ffmpeg: the size \"$SIZE\" is not WIDTHxHEIGHT" >&2; exit 2 ;;
esac
case "$FRAMES" in
  "" | *[!0-9]* | 0) echo "bench-ffmpeg: the frame count \"$FRAMES\" is not a whole number above 0" >&2; exit 2 ;;
esac
if [ ! -f "$BUILD/bin/hue.vft" ] || [ ! -f "$BUILD/bin/vfhost.exe" ]; then
  echo "bench-ffmpeg: $BUILD has no hue.vft and vfhost.exe (run tools/build.sh)" >&2
  exit 1
fi
command -v ffmpeg >/dev/null || { echo "bench-ffmpeg: ffmpeg is not installed" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bench-ffmpeg.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
CLIP="$WORK/clip.bgr"
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=$SIZE:rate=25" -frames:v "$FRAMES" \
  -pix_fmt bgr24 -f rawvideo -y "$CLIP"

# Hue +37 degrees, saturation -25 %, for the whole clip.
run_ffmpeg() {
  ffmpeg -hide_banner -loglevel error -threads 1 -filter_threads 1 -f rawvideo -pix_fmt bgr24 -s "$SIZE" \
    -i "$CLIP" -vf huesaturation=hue=37:saturation=-0.25 -f rawvideo -pix_fmt bgr24 -y /dev/null
}
run_ours() {
  VFHOST_BUILD="$BUILD" "$ROOT/tools/vfhost" render "$BUILD/bin/hue.vft" --keys "0:37,-25" \
    --raw "$SIZE" "$CLIP" - >/dev/null
}

# Best of three wall-clock times of a whole process, in seconds.
best_of_three() {
  best=""
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$1"
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

run_ours >/dev/null # the Wine prefix and the page cache, once
FFMPEG_NS=$(best_of_three run_ffmpeg)
OURS_NS=$(best_of_three run_ours)
awk -v f="$FFMPEG_NS" -v o="$OURS_NS" -v n="$FRAMES" -v s="$SIZE" 'BEGIN {
  printf "%d frames of %s bgr24, whole-process wall time, best of three:\n", n, s
  printf "  ffmpeg huesaturation, 1 thread  %8.3f s  %7.2f ms/frame\n", f / 1e9, f / 1e6 / n
  printf "  vfhost render, hue.vft (Wine)   %8.3f s  %7.2f ms/frame\n", o / 1e9, o / 1e6 / n
  printf "  ratio: the host program is %.1f times as fast\n", f / o
}'
