#!/bin/sh
# The frei0r plug-in in ffmpeg against frei0r-plugins' nearest peers,
# hueshift0r followed by saturat0r, in one run on the same RGBA frames:
# each filter chain's processor time (user and system, as ffmpeg's
# -benchmark counts it: on a shared machine steadier than the wall clock) on
# one thread, best of five, less that of the same process with no filter
# (reading the frames in), and the ratio.
#   bench/frei0r_ffmpeg.sh [PLUGIN_FOLDER [FRAMES]]   (100 frames by default)
# Without a folder it builds the plug-in in the unsanitized Release tree
# build/release (tools/bench-trees.sh) and times that one.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${1:-}" ]; then
  FOLDER=$1
else
  . "$ROOT/tools/bench-trees.sh"
  bench_native_tree huesatkeys
  FOLDER=$ROOT/build/release/frei0r
fi
FRAMES=${2:-100}
SIZE=1920x1080
case "$FRAMES" in
  "" | *[!0-9]* | 0) echo "frei0r_ffmpeg: the frame count \"$FRAMES\" is not a whole number above 0" >&2; exit 2 ;;
esac
if [ ! -f "$FOLDER/huesatkeys.so" ]; then
  echo "frei0r_ffmpeg: $FOLDER has no huesatkeys.so" >&2
  exit 1
fi
PEERS=/usr/lib/frei0r-1
for peer in hueshift0r saturat0r; do
  if [ ! -f "$PEERS/$peer.so" ]; then
    echo "frei0r_ffmpeg: $PEERS/$peer.so is missing (Debian package frei0r-plugins)" >&2
    exit 1
  fi
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/frei0r-ffmpeg.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
# Ours first on the path, then the peers; every chain takes and gives RGBA.
export FREI0R_PATH="$FOLDER:$PEERS"
CLIP="$WORK/clip.rgba"
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=$SIZE:rate=25" -frames:v "$FRAMES" \
  -pix_fmt rgba -f rawvideo -y "$CLIP"

# Hue +37 degrees, saturation -25 % for ours; the peers at a shift and a
# lowered saturation of their own scales (their cost does not depend on it).
chain_none=null
chain_ours="frei0r=filter_name=huesatkeys:filter_params=0.6027777|0.375"
chain_peers="frei0r=filter_name=hueshift0r:filter_params=0.1027777,frei0r=filter_name=saturat0r:filter_params=0.09375"

run_chain() {
  ffmpeg -hide_banner -nostats -benchmark -loglevel info -threads 1 -filter_threads 1 -f rawvideo -pix_fmt rgba \
    -s "$SIZE" -i "$CLIP" -vf "$1" -pix_fmt rgba -f null -y /dev/null 2>&1
}

# Processor time of a whole process, in microseconds.
time_chain() {
  if ! run_chain "$1" >"$WORK/log.txt"; then
    echo "frei0r_ffmpeg: ffmpeg failed with -vf \"$1\":" >&2
    tail -n 5 "$WORK/log.txt" >&2
    exit 1
  fi
  awk '/^bench: utime=/ { split($2, u, "="); split($3, s, "="); printf "%d\n", (u[2] + s[2]) * 1000000 }' \
    "$WORK/log.txt"
}

min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# Five rounds, the chains taking turns within each, so that a change of the
# machine's load touches each alike; each chain's best round is kept.
none="" ours="" peers=""
for _ in 1 2 3 4 5; do
  none=$(min "$none" "$(time_chain "$chain_none")")
  ours=$(min "$ours" "$(time_chain "$chain_ours")")
  peers=$(min "$peers" "$(time_chain "$chain_peers")")
done
awk -v none="$none" -v ours="$ours" -v peers="$peers" -v frames="$FRAMES" -v size="$SIZE" 'BEGIN {
  o = ours - none; p = peers - none
  printf "%s RGBA, %d frames through ffmpeg on one thread, best of five:\n", size, frames
  printf "  no filter                      %8.1f ms\n", none / 1000
  printf "  huesatkeys                     %8.1f ms  %7.2f ms a frame beyond reading\n", ours / 1000, o / 1000 / frames
  printf "  hueshift0r then saturat0r      %8.1f ms  %7.2f ms a frame beyond reading\n", peers / 1000, p / 1000 / frames
  if (o > 0) printf "  huesatkeys is %.1fx faster than the two peers together\n", p / o
}'
