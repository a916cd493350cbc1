#!/bin/bash
# Whole-process figures of the host program and of huevideo beside their
# peers, side by side in one run on the same inputs, on files in /dev/shm so
# that no disk is timed. Within each section the contenders take turns:
# every round runs each of them once, in the same order, and a figure is the
# median of ROUNDS rounds (default 5), so that a change in the machine's
# load falls on all of them alike.
#   - raw 1920x1080 bgr24 frames, file to file: vfhost render --raw at
#     several --threads and at its default, ffmpeg's huesaturation at its
#     default threads and at one, cp; through pipes, cat | vfhost | cat
#     beside cat | cat | cat;
#   - raw clips of several sizes, vfhost and ffmpeg at their default threads;
#   - the user's path for a video: DURATION seconds (default 10) of H.264 and
#     AAC at 480p, 1080p and 4K to H.264 at crf 18, the sound copied, through
#     huevideo, through ffmpeg with no filter (the floor: decoding and
#     encoding alone) and through ffmpeg's huesaturation;
#   - one 1920x1080 PNG to PNG: huevideo, vfhost render --picture,
#     ImageMagick's -modulate, ffmpeg with no filter and with huesaturation;
#     with Wine's server and desktop already up, and as a lone job that
#     starts them;
#   - what starting alone takes: vfhost info, a program that does nothing
#     (through wine-run and under plain wine), one that imports user32, and
#     Wine's cmd /c exit.
# Lines are
#   clip tool=vfhost route=file threads=4 size=1920x1080 frames=300 seconds=0.812 fps=369.5
#   transcode tool=huevideo size=1920x1080 frames=250 seconds=2.512 cpu=23.10
#   picture tool=imagemagick desktop=up size=1920x1080 seconds=0.171
#   start tool=empty-process seconds=0.131 best=0.120
# (seconds: the median; cpu: the processor seconds of the process and what
# it waited for, median), which tools/plot-performance.py reads.
#   tools/bench-host.sh [FRAMES]   (default 300 frames a raw clip; 4K a quarter of it)
# HUEVIDEO_BESIDE=PATH times another huevideo (an earlier build of it, say)
# in the same rounds of the transcodes, its lines tool=huevideo-beside, so
# that a change is measured side by side in one run.
# The module and the host program come from the Release tree build/win32,
# huevideo from the unsanitized Release tree build/release, built here.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FRAMES=${1:-300}
ROUNDS=${ROUNDS:-5}
START_ROUNDS=${START_ROUNDS:-20}
DURATION=${DURATION:-10}
THREADS=${THREADS:-"1 2 4 8 $(nproc)"}
SIZES=${SIZES:-"640x360 1280x720 1920x1080 3840x2160"}
TRANSCODE_SIZES=${TRANSCODE_SIZES:-"854x480 1920x1080 3840x2160"}
case "$FRAMES" in
  "" | *[!0-9]* | 0) echo "bench-host: the frame count \"$FRAMES\" is not a whole number above 0" >&2; exit 2 ;;
esac
for tool in ffmpeg convert perl; do
  command -v "$tool" >/dev/null || { echo "bench-host: $tool is not installed" >&2; exit 1; }
done

. "$ROOT/tools/bench-trees.sh"
bench_win32_tree hue vft32 vfhost wine_desktop_keeper empty_process empty_user32_process
bench_native_tree huevideo
BUILD=$ROOT/build/win32
MODULE="$BUILD/bin/hue.vft"
HUEVIDEO=$ROOT/build/release/bin/huevideo
HUEVIDEO_BESIDE=${HUEVIDEO_BESIDE:-}
if [ -n "$HUEVIDEO_BESIDE" ] && [ ! -x "$HUEVIDEO_BESIDE" ]; then
  echo "bench-host: HUEVIDEO_BESIDE: $HUEVIDEO_BESIDE is not a program" >&2
  exit 2
fi

WORK=$(mktemp -d /dev/shm/bench-host.XXXXXX)
cleanup() {
  release_desktop
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# Hue +37 degrees, saturation -25 %, for the whole clip; ImageMagick's hue is
# 100 + degrees * 100 / 180.
KEYS="0:37,-25"
FF_FILTER="huesaturation=hue=37:saturation=-0.25"
IM_MODULATE="100,75,120.56"
# The tree's wine-run uses the tree's prefix unless told another.
WINEPREFIX_OF_TREE=${HUE_WINE_PREFIX:-$BUILD/wineprefix}
export WINEPREFIX_OF_TREE

vfhost() { VFHOST_BUILD="$BUILD" "$ROOT/tools/vfhost" "$@"; }

# The processor time of this shell's children that have ended, in ticks:
# in user mode and in the kernel.
child_ticks() {
  local stat
  read -r stat </proc/$$/stat
  set -- ${stat##*) }
  echo "${14} ${15}"
}
TICK=$(getconf CLK_TCK)

# run LABEL COMMAND...: one timed run; its wall-clock nanoseconds and
# processor ticks are added to the label's lists.
declare -A WALL CPU USER SYS
run() {
  local label=$1 start end before after
  shift
  before=$(child_ticks)
  start=$(date +%s%N)
  if ! "$@" >/dev/null 2>"$WORK/err"; then
    echo "bench-host: $label failed:" >&2
    tail -n 5 "$WORK/err" >&2
    exit 1
  fi
  end=$(date +%s%N)
  after=$(child_ticks)
  local user=$((${after% *} - ${before% *})) sys=$((${after#* } - ${before#* }))
  WALL[$label]+="$((end - start)) "
  CPU[$label]+="$((user + sys)) "
  USER[$label]+="$user "
  SYS[$label]+="$sys "
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { tr ' ' '\n' | grep . | sort -n | head -n 1; }
seconds_of() { median <<<"${WALL[$1]}" | awk '{ printf "%.3f", $1 / 1e9 }'; }
cpu_of() { median <<<"${CPU[$1]}" | awk -v t="$TICK" '{ printf "%.2f", $1 / t }'; }
user_of() { median <<<"${USER[$1]}" | awk -v t="$TICK" '{ printf "%.2f", $1 / t }'; }
sys_of() { median <<<"${SYS[$1]}" | awk -v t="$TICK" '{ printf "%.2f", $1 / t }'; }

# rounds N LABEL... : runs every label's command (the function named by the
# label's first word, with its other words as arguments) once a round.
rounds() {
  local n=$1 r label
  shift
  for ((r = 0; r < n; r++)); do
    for label in "$@"; do
      # shellcheck disable=SC2086
      run "$label" $label
    done
  done
}

# Wine's desktop for this tree's prefix, held up by a minimized window of
# its own (where wine-run has no desktop keeper to hold it).
desktop_pids() {
  local p
  for p in $(pgrep -f 'explorer.exe /desktop|notepad.exe' || true); do
    tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qx "WINEPREFIX=$WINEPREFIX_OF_TREE" && echo "$p"
  done
}
hold_desktop() {
  "$BUILD/wine-run" start /min notepad.exe </dev/null >/dev/null 2>&1
  sleep 1
}
release_desktop() {
  local p
  for p in $(desktop_pids); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" != notepad.exe ] || kill "$p" 2>/dev/null || true
  done
}

clip_line() { # label tool route threads size frames
  awk -v tool="$2" -v route="$3" -v th="$4" -v s="$5" -v n="$6" -v sec="$(seconds_of "$1")" 'BEGIN {
    printf "clip tool=%s route=%s threads=%s size=%s frames=%d seconds=%.3f fps=%.1f\n",
      tool, route, th, s, n, sec, n / sec }'
}

CPU_NAME=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "# $(date -u +%Y-%m-%dT%H:%MZ) $(nproc) processors ($CPU_NAME), $(uname -m); median of $ROUNDS interleaved rounds; a shared machine"
echo "# $(wine --version), $(ffmpeg -version | head -n 1 | cut -d' ' -f1-3), $(convert -version | head -n 1 | cut -d' ' -f2-3)"
vfhost info "$MODULE" >/dev/null # the Wine prefix and its server, once
hold_desktop

# Raw frames, file to file and through pipes.
frames_for() { # size: 4K clips are a quarter as long
  case "$1" in 3840x2160) echo $(((FRAMES + 3) / 4)) ;; *) echo "$FRAMES" ;; esac
}
make_clip() { # size frames
  ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "testsrc2=size=$1:rate=25" -frames:v "$2" \
    -pix_fmt bgr24 -f rawvideo -y "$WORK/clip-$1.bgr"
}
ours() { # size [threads]
  vfhost render "$MODULE" --keys "$KEYS" ${2:+--threads "$2"} --raw "$1" "$WORK/clip-$1.bgr" "$WORK/out.bgr"
}
ours_piped() { # size: cat | vfhost | cat, at the default threads
  cat "$WORK/clip-$1.bgr" | vfhost render "$MODULE" --keys "$KEYS" --raw "$1" - - | cat >"$WORK/out.bgr"
}
cats_piped() { # size: cat | cat | cat
  cat "$WORK/clip-$1.bgr" | cat | cat >"$WORK/out.bgr"
}
theirs() { # size, then ffmpeg's thread options
  local size=$1
  shift
  ffmpeg -nostdin -hide_banner -loglevel error "$@" -f rawvideo -pix_fmt bgr24 -s "$size" \
    -i "$WORK/clip-$size.bgr" -vf "$FF_FILTER" -f rawvideo -pix_fmt bgr24 -y "$WORK/out.bgr"
}
theirs_one() { theirs "$1" -threads 1 -filter_threads 1; }
copy_only() { cp "$WORK/clip-$1.bgr" "$WORK/out.bgr"; }

SIZE=1920x1080
make_clip "$SIZE" "$FRAMES"
ours "$SIZE" 1 >/dev/null # the page cache
labels=("copy_only $SIZE" "theirs $SIZE" "theirs_one $SIZE" "ours $SIZE")
for t in $THREADS; do labels+=("ours $SIZE $t"); done
labels+=("ours_piped $SIZE" "cats_piped $SIZE")
rounds "$ROUNDS" "${labels[@]}"
clip_line "copy_only $SIZE" cp file 1 "$SIZE" "$FRAMES"
clip_line "theirs $SIZE" ffmpeg file default "$SIZE" "$FRAMES"
clip_line "theirs_one $SIZE" ffmpeg file 1 "$SIZE" "$FRAMES"
clip_line "ours $SIZE" vfhost file default "$SIZE" "$FRAMES"
for t in $THREADS; do clip_line "ours $SIZE $t" vfhost file "$t" "$SIZE" "$FRAMES"; done
clip_line "ours_piped $SIZE" vfhost pipe default "$SIZE" "$FRAMES"
clip_line "cats_piped $SIZE" cat pipe 1 "$SIZE" "$FRAMES"
rm -f "$WORK/clip-$SIZE.bgr" "$WORK/out.bgr"

for size in $SIZES; do
  n=$(frames_for "$size")
  make_clip "$size" "$n"
  rounds "$ROUNDS" "theirs $size" "ours $size"
  clip_line "theirs $size" ffmpeg file default "$size" "$n"
  clip_line "ours $size" vfhost file default "$size" "$n"
  rm -f "$WORK/clip-$size.bgr" "$WORK/out.bgr"
done

# The user's path for a video: an H.264 and AAC clip to H.264 at crf 18,
# the sound copied, with the same encoder settings everywhere.
ENCODE=(-c:v libx264 -crf 18 -preset medium -c:a copy)
transcode_bare() { ffmpeg -nostdin -loglevel error -i "$WORK/movie-$1.mp4" "${ENCODE[@]}" -y "$WORK/out.mp4"; }
transcode_ffmpeg() {
  ffmpeg -nostdin -loglevel error -i "$WORK/movie-$1.mp4" -vf "$FF_FILTER" -pix_fmt yuv420p "${ENCODE[@]}" \
    -y "$WORK/out.mp4"
}
transcode_huevideo() {
  "$HUEVIDEO" -y --host-build "$BUILD" "$WORK/movie-$1.mp4" "$WORK/out.mp4" --keys "$KEYS" --crf 18
}
transcode_beside() {
  "$HUEVIDEO_BESIDE" -y --host-build "$BUILD" "$WORK/movie-$1.mp4" "$WORK/out.mp4" --keys "$KEYS" --crf 18
}
BESIDE=""
[ -z "$HUEVIDEO_BESIDE" ] || BESIDE=beside
# The same on two processors, as on a small machine, where the processor
# time is the wall time.
two_cores() { (taskset -p -c 0,1 $BASHPID >/dev/null && "$@"); }
tool_name() { if [ "$1" = beside ]; then echo huevideo-beside; else echo "$1"; fi; }
transcode_line() { # label tool size frames cores
  echo "transcode tool=$2 size=$3 frames=$4 cores=$5 seconds=$(seconds_of "$1") cpu=$(cpu_of "$1")" \
    "user=$(user_of "$1") sys=$(sys_of "$1")"
}
for size in $TRANSCODE_SIZES; do
  ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=$size:rate=25:duration=$DURATION" \
    -f lavfi -i "sine=frequency=440:duration=$DURATION" -c:v libx264 -crf 18 -pix_fmt yuv420p -c:a aac \
    -shortest -y "$WORK/movie-$size.mp4"
  n=$((DURATION * 25))
  labels=("transcode_bare $size" "transcode_ffmpeg $size" "transcode_huevideo $size")
  [ -z "$BESIDE" ] || labels+=("transcode_beside $size")
  rounds "$ROUNDS" "${labels[@]}"
  for tool in bare ffmpeg huevideo $BESIDE; do
    transcode_line "transcode_$tool $size" "$(tool_name $tool)" "$size" $n all
  done
  if command -v taskset >/dev/null && [ "$(nproc)" -gt 2 ]; then
    labels=("two_cores transcode_bare $size" "two_cores transcode_huevideo $size")
    [ -z "$BESIDE" ] || labels+=("two_cores transcode_beside $size")
    rounds "$ROUNDS" "${labels[@]}"
    for tool in bare huevideo $BESIDE; do
      transcode_line "two_cores transcode_$tool $size" "$(tool_name $tool)" "$size" $n 2
    done
  fi
  rm -f "$WORK/movie-$size.mp4" "$WORK/out.mp4"
done

# How close the conversions around the filter come (no timing): PSNR in dB
# over 3 frames of 1280x720, of testsrc2 (sharp colour edges) and mandelbrot
# (smooth colour), against the picture they began as.
#   - upsample: a left-sited BT.709 4:2:0 frame made from an RGB picture as
#     a camera makes it (zimg, bilinear), back to RGB by huevideo (a no-op
#     key, to PNG) and by zimg's bilinear upsampling at the right siting;
#   - roundtrip: a frame of each format through bgr24 and back with a no-op
#     key, by huevideo (--crf 0, lossless x264) and by ffmpeg's accurate
#     swscale with the input's matrix and range given both ways (FFV1); and
#     huevideo's conversions alone, by zimg through ffmpeg's zscale (the
#     filter's own no-op changes a few pixels by a level).
ZS_709="matrixin=709:rangein=limited"
psnr_of() { # A B: the average PSNR of A against B
  ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi psnr -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([^ ]*\).*/\1/p'
}
ACCURATE="flags=accurate_rnd+full_chroma_int+full_chroma_inp"
for picture in testsrc2 mandelbrot; do
  ffmpeg -nostdin -loglevel error -f lavfi -i "$picture=size=1280x720:rate=25" -frames:v 3 -pix_fmt rgb24 \
    -c:v ffv1 -y "$WORK/rgb.mkv"
  ffmpeg -nostdin -loglevel error -i "$WORK/rgb.mkv" \
    -vf "zscale=matrix=709:range=limited:chromal=left:filter=bilinear,format=yuv420p" -colorspace bt709 \
    -color_range tv -chroma_sample_location left -c:v ffv1 -y "$WORK/camera.mkv"
  # (the first frame: huevideo writes RGB as a picture)
  "$HUEVIDEO" -q -y --host-build "$BUILD" "$WORK/camera.mkv" "$WORK/huevideo-rgb.png" --keys 0:0,0
  ffmpeg -nostdin -loglevel error -i "$WORK/camera.mkv" -frames:v 1 \
    -vf "zscale=$ZS_709:chromalin=left:filter=bilinear:matrix=gbr:range=full,format=gbrp" -y "$WORK/zimg-rgb.png"
  ffmpeg -nostdin -loglevel error -i "$WORK/rgb.mkv" -frames:v 1 -y "$WORK/rgb.png"
  for tool in huevideo zimg; do
    echo "conversion target=upsample picture=$picture tool=$tool$([ $tool = zimg ] && echo -bilinear)" \
      "psnr=$(psnr_of "$WORK/$tool-rgb.png" "$WORK/rgb.png")"
  done
  for format in yuv420p yuv422p yuv444p yuv420p10le yuv422p10le; do
    ffmpeg -nostdin -loglevel error -i "$WORK/rgb.mkv" \
      -vf "zscale=matrix=709:range=limited:chromal=left:filter=lanczos,format=$format" -colorspace bt709 \
      -color_range tv -chroma_sample_location left -c:v ffv1 -y "$WORK/in.mkv"
    ffmpeg -nostdin -loglevel error -i "$WORK/in.mkv" -vf "scale=in_color_matrix=bt709:in_range=tv:out_range=pc:$ACCURATE,format=bgr24,scale=out_color_matrix=bt709:in_range=pc:out_range=tv:$ACCURATE,format=$format" \
      -c:v ffv1 -y "$WORK/ffmpeg.mkv"
    echo "conversion target=roundtrip format=$format picture=$picture tool=ffmpeg-accurate psnr=$(psnr_of "$WORK/ffmpeg.mkv" "$WORK/in.mkv")"
    "$HUEVIDEO" -q -y --host-build "$BUILD" "$WORK/in.mkv" "$WORK/huevideo.mkv" --keys 0:0,0 --crf 0
    echo "conversion target=roundtrip format=$format picture=$picture tool=huevideo psnr=$(psnr_of "$WORK/huevideo.mkv" "$WORK/in.mkv")"
    # huevideo's conversions without the filter between them: zimg, the same
    # chroma filter, each value rounded once, through ffmpeg's zscale
    ffmpeg -nostdin -loglevel error -i "$WORK/in.mkv" -vf "zscale=$ZS_709:chromalin=left:filter=lanczos:dither=none:matrix=gbr:range=full,format=gbrp,zscale=matrix=709:range=limited:chromal=left:filter=lanczos:dither=none,format=$format" \
      -c:v ffv1 -y "$WORK/zimg.mkv"
    echo "conversion target=roundtrip format=$format picture=$picture tool=zimg-alone psnr=$(psnr_of "$WORK/zimg.mkv" "$WORK/in.mkv")"
    case $format in *10le)
      "$HUEVIDEO" -q -y --host-build "$BUILD" "$WORK/in.mkv" "$WORK/huevideo.mkv" --keys 0:0,0 --crf 0 --dither=none
      echo "conversion target=roundtrip format=$format picture=$picture tool=huevideo-rounded psnr=$(psnr_of "$WORK/huevideo.mkv" "$WORK/in.mkv")"
    esac
  done
done
rm -f "$WORK"/*.mkv "$WORK"/*.png

# One picture end to end.
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=$SIZE" -frames:v 1 -y "$WORK/picture.png"
picture_huevideo() { "$HUEVIDEO" -y --host-build "$BUILD" "$WORK/picture.png" "$WORK/out.png" --keys "$KEYS"; }
picture_vfhost() { vfhost render "$MODULE" --keys "$KEYS" --picture 0 "$WORK/picture.png" "$WORK/out.png"; }
picture_imagemagick() { convert "$WORK/picture.png" -modulate "$IM_MODULATE" "$WORK/out-im.png"; }
picture_ffmpeg() { ffmpeg -nostdin -loglevel error -i "$WORK/picture.png" -frames:v 1 -y "$WORK/out-ff.png"; }
picture_ffmpeg_filter() {
  ffmpeg -nostdin -loglevel error -i "$WORK/picture.png" -vf "$FF_FILTER" -frames:v 1 -y "$WORK/out-ff.png"
}
picture_lone() { picture_huevideo; } # the same job, timed with nothing of Wine running
picture_line() { # label tool desktop
  echo "picture tool=$2 desktop=$3 size=$SIZE seconds=$(seconds_of "$1")"
}
rounds "$ROUNDS" picture_huevideo picture_vfhost picture_imagemagick picture_ffmpeg picture_ffmpeg_filter
# A lone job, as a user's first job of the day runs it: the prefix's server,
# its services and the desktop are all stopped before each run, so that
# the job's wine-run starts them (wine-run keeps them up for later jobs,
# which the "up" case times).
stop_wine() {
  WINEPREFIX=$WINEPREFIX_OF_TREE wineserver -k 2>/dev/null || :
  # Bounded: a Wine program that does not end must not stall the rounds.
  WINEPREFIX=$WINEPREFIX_OF_TREE timeout 30 wineserver -w 2>/dev/null || {
    echo "bench-host: the tree's Wine processes did not end within 30 s of wineserver -k: no lone figure can be taken" >&2
    exit 1
  }
}
for ((r = 0; r < ROUNDS; r++)); do
  stop_wine
  run picture_lone picture_lone
  run "picture_imagemagick lone" picture_imagemagick
  run "picture_ffmpeg lone" picture_ffmpeg
done
hold_desktop
picture_line picture_huevideo huevideo up
picture_line picture_vfhost vfhost up
picture_line picture_imagemagick imagemagick up
picture_line picture_ffmpeg ffmpeg up
picture_line picture_ffmpeg_filter ffmpeg-huesaturation up
picture_line picture_lone huevideo lone
picture_line "picture_imagemagick lone" imagemagick lone
picture_line "picture_ffmpeg lone" ffmpeg lone

# What starting alone takes (the desktop up).
start_vfhost_info() { "$ROOT/tools/vfhost" info "$MODULE"; }
start_vfhost_direct() { "$BUILD/wine-run" "$BUILD/bin/vfhost.exe" info "Z:$MODULE"; }
start_empty() { "$BUILD/wine-run" "$BUILD/bin/empty_process.exe"; }
start_empty_plain() {
  WINEPREFIX=$WINEPREFIX_OF_TREE WINEDEBUG=-all LC_ALL=zh_TW.UTF-8 wine "$BUILD/bin/empty_process.exe"
}
start_empty_user32() { "$BUILD/wine-run" "$BUILD/bin/empty_user32_process.exe"; }
start_wine_cmd() { "$BUILD/wine-run" cmd /c exit; }
rounds "$START_ROUNDS" start_vfhost_info start_vfhost_direct start_empty start_empty_plain start_empty_user32 \
  start_wine_cmd
start_line() { # label tool
  echo "start tool=$2 seconds=$(seconds_of "$1") best=$(least <<<"${WALL[$1]}" | awk '{ printf "%.3f", $1 / 1e9 }')"
}
start_line start_vfhost_info vfhost-info
start_line start_vfhost_direct vfhost-info-direct
start_line start_empty empty-process
start_line start_empty_plain empty-process-plain-wine
start_line start_empty_user32 empty-user32-process
start_line start_wine_cmd wine-cmd
