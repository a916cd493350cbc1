#!/bin/sh
# Whole-process figures of the host program beside its peers, side by side in
# one run on the same frames, on files in /dev/shm so that no disk is timed:
#   - the raw 1920x1080 bgr24 clip (raw file to raw file) through vfhost render
#     --raw at several --threads, and through ffmpeg's huesaturation with its
#     default threads and with one thread; the same clip through a pipe;
#   - clips of several sizes, vfhost at its default threads beside ffmpeg;
#   - one 1920x1080 picture (PNG to PNG) through vfhost render --picture beside
#     ImageMagick's -modulate;
#   - what starting alone takes (hyperfine, mean and best of START_RUNS runs):
#     vfhost info through tools/vfhost and straight under Wine, a program
#     that does nothing, one that only imports user32, and Wine's cmd /c exit.
# Every figure is the best of REPEAT runs (default 3). Lines are
#   clip tool=vfhost route=file threads=4 size=1920x1080 frames=300 seconds=0.812 fps=369.5
#   picture tool=imagemagick size=1920x1080 seconds=0.171
#   start tool=empty-process seconds=0.131 best=0.120
# which tools/plot-performance.py reads.
#   tools/bench-host.sh [FRAMES]   (default 300 frames a clip; 4K clips a quarter of it)
# The module and the host program come from the unsanitized Release tree
# build/win32, built here for them.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FRAMES=${1:-300}
REPEAT=${REPEAT:-3}
THREADS=${THREADS:-"1 2 4 8 $(nproc)"}
SIZES=${SIZES:-"640x360 1280x720 1920x1080 3840x2160"}
case "$FRAMES" in
  "" | *[!0-9]* | 0) echo "bench-host: the frame count \"$FRAMES\" is not a whole number above 0" >&2; exit 2 ;;
esac
for tool in ffmpeg convert hyperfine; do
  command -v "$tool" >/dev/null || { echo "bench-host: $tool is not installed" >&2; exit 1; }
done

. "$ROOT/tools/bench-trees.sh"
bench_win32_tree hue vft32 vfhost empty_process empty_user32_process
BUILD=$ROOT/build/win32
MODULE="$BUILD/bin/hue.vft"

WORK=$(mktemp -d /dev/shm/bench-host.XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM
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

clip_line() { # tool route threads size frames ns
  awk -v tool="$1" -v route="$2" -v th="$3" -v s="$4" -v n="$5" -v ns="$6" 'BEGIN {
    printf "clip tool=%s route=%s threads=%s size=%s frames=%d seconds=%.3f fps=%.1f\n",
      tool, route, th, s, n, ns / 1e9, n * 1e9 / ns }'
}

make_clip() { # size frames
  ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=$1:rate=25" -frames:v "$2" \
    -pix_fmt bgr24 -f rawvideo -y "$WORK/clip-$1.bgr"
}
ours() { # size threads
  vfhost render "$MODULE" --keys "$KEYS" --threads "$2" --raw "$1" "$WORK/clip-$1.bgr" "$WORK/out.bgr"
}
ours_piped() { # size threads: standard input to standard output
  vfhost render "$MODULE" --keys "$KEYS" --threads "$2" --raw "$1" - - <"$WORK/clip-$1.bgr" >"$WORK/out.bgr"
}
theirs() { # size, then ffmpeg's thread options
  size=$1
  shift
  ffmpeg -hide_banner -loglevel error "$@" -f rawvideo -pix_fmt bgr24 -s "$size" -i "$WORK/clip-$size.bgr" \
    -vf "$FF_FILTER" -f rawvideo -pix_fmt bgr24 -y "$WORK/out.bgr"
}
copy_only() { # size: what the page cache alone costs, one thread
  cp "$WORK/clip-$1.bgr" "$WORK/out.bgr"
}
frames_for() { # size: 4K clips are a quarter as long
  case "$1" in 3840x2160) echo $(((FRAMES + 3) / 4)) ;; *) echo "$FRAMES" ;; esac
}

CPU=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "# $(date -u +%Y-%m-%dT%H:%MZ) $(nproc) processors ($CPU), $(uname -m); best of $REPEAT; a shared machine"
echo "# $(wine --version), $(ffmpeg -version | head -n 1 | cut -d' ' -f1-3), $(convert -version | head -n 1 | cut -d' ' -f2-3)"
vfhost info "$MODULE" >/dev/null # the Wine prefix and its server, once

SIZE=1920x1080
make_clip "$SIZE" "$FRAMES"
ours "$SIZE" 1 >/dev/null # the page cache
clip_line cp file 1 "$SIZE" "$FRAMES" "$(best_ns copy_only "$SIZE")"
clip_line ffmpeg file default "$SIZE" "$FRAMES" "$(best_ns theirs "$SIZE")"
clip_line ffmpeg file 1 "$SIZE" "$FRAMES" "$(best_ns theirs "$SIZE" -threads 1 -filter_threads 1)"
for t in $THREADS; do
  clip_line vfhost file "$t" "$SIZE" "$FRAMES" "$(best_ns ours "$SIZE" "$t")"
done
clip_line vfhost pipe "$(nproc)" "$SIZE" "$FRAMES" "$(best_ns ours_piped "$SIZE" "$(nproc)")"
rm -f "$WORK/clip-$SIZE.bgr" "$WORK/out.bgr"

for size in $SIZES; do
  n=$(frames_for "$size")
  make_clip "$size" "$n"
  clip_line ffmpeg file default "$size" "$n" "$(best_ns theirs "$size")"
  clip_line vfhost file "$(nproc)" "$size" "$n" "$(best_ns ours "$size" "$(nproc)")"
  rm -f "$WORK/clip-$size.bgr" "$WORK/out.bgr"
done

# One picture end to end, and what starting alone takes.
ffmpeg -hide_banner -loglevel error -f lavfi -i "testsrc2=size=$SIZE" -frames:v 1 -y "$WORK/picture.png"
picture_line() { # tool ns
  awk -v tool="$1" -v s="$SIZE" -v ns="$2" 'BEGIN { printf "picture tool=%s size=%s seconds=%.3f\n", tool, s, ns / 1e9 }'
}
picture_ours() { vfhost render "$MODULE" --keys "$KEYS" --picture 0 "$WORK/picture.png" "$WORK/out.png"; }
picture_theirs() { convert "$WORK/picture.png" -modulate "$IM_MODULATE" "$WORK/out-im.png"; }
picture_line vfhost "$(best_ns picture_ours)"
picture_line imagemagick "$(best_ns picture_theirs)"

START_RUNS=${START_RUNS:-30}
start_line() { # tool, then the command
  tool=$1
  shift
  hyperfine -N --style none --warmup 3 --runs "$START_RUNS" --export-json "$WORK/start.json" -- "$*" >/dev/null
  python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print("start tool=%s seconds=%.3f best=%.3f" % (sys.argv[2], r["mean"], r["min"]))' "$WORK/start.json" "$tool"
}
start_line vfhost-info "$ROOT/tools/vfhost" info "$MODULE"
start_line vfhost-info-direct "$BUILD/wine-run" "$BUILD/bin/vfhost.exe" info "Z:$MODULE"
start_line empty-process "$BUILD/wine-run" "$BUILD/bin/empty_process.exe"
start_line empty-user32-process "$BUILD/wine-run" "$BUILD/bin/empty_user32_process.exe"
start_line wine-cmd "$BUILD/wine-run" cmd /c exit
