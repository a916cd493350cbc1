#!/bin/bash
# The main job. Installs what is missing, builds, and renders through hue.vft:
#   tools/run.sh                          a sample clip, key-framed, with a before/after still
#   tools/run.sh INPUT OUTPUT [KEYS [TIME]]
#       a picture (.png .bmp .jpg, rendered at frame TIME, default 0) or a video
#       (anything ffmpeg reads; OUTPUT .mp4 .mkv .mov .gif ...), with KEYS such as
#       "0:-10,-10 45:120,40 89:-90,-100" (frame:hue,saturation); without KEYS the
#       filter's own new keys span the clip.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# VFHOST_BUILD names a tree that is already built (as for tools/vfhost); its
# Wine server is then its owner's, and is left running.
OWN_TREE=1
[ -z "${VFHOST_BUILD:-}" ] || OWN_TREE=0
BUILD=${VFHOST_BUILD:-$ROOT/build/win32}
export VFHOST_BUILD="$BUILD"
VFHOST="$ROOT/tools/vfhost"
MODULE=hue.vft
SAMPLE_KEYS="0:-10,-10 45:120,40 89:-90,-100"

say() { printf '%s\n' "$*" >&2; }
die() { say "run.sh: $*"; exit 1; }

# Half-made files go when the job ends, and so does the Wine server it used.
TEMP_FILES=()
WINE_STARTED=0
cleanup() {
  if [ ${#TEMP_FILES[@]} -gt 0 ]; then rm -rf "${TEMP_FILES[@]}"; fi
  if [ "$WINE_STARTED" = 1 ] && [ "$OWN_TREE" = 1 ]; then WINEPREFIX="$BUILD/wineprefix" wineserver -k >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

prepare() {
  "$ROOT/tools/setup.sh"
  if [ "$OWN_TREE" = 1 ]; then
    mkdir -p "$ROOT/build"
    say "run.sh: building (log in build/run-build.log)"
    if ! HUE_WIN32_ONLY=1 "$ROOT/tools/build.sh" >"$ROOT/build/run-build.log" 2>&1; then
      tail -n 30 "$ROOT/build/run-build.log" >&2
      die "the build failed"
    fi
  fi
  # The Wine prefix, made once and quietly.
  WINE_STARTED=1
  "$BUILD/wine-run" cmd /c exit >/dev/null 2>&1 || true
}

is_picture() {
  case "${1,,}" in
    *.png | *.bmp | *.jpg | *.jpeg) return 0 ;;
    *) return 1 ;;
  esac
}

# A temporary name beside $1 with its extension kept, for writers that go by it.
temp_beside() {
  local base="${1%.*}" ext="${1##*.}"
  printf '%s.part%s.%s' "$base" "$$" "$ext"
}

# WIDTH HEIGHT FPS FRAMES of the first video stream of $1, as ffmpeg decodes it.
probe_video() {
  local info width height rate rotation frames
  info=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=width,height,avg_frame_rate,r_frame_rate,nb_read_packets:stream_side_data=rotation \
    -of default=noprint_wrappers=1 "$1") || die "$1: not a video ffmpeg can read"
  width=$(sed -n 's/^width=//p' <<<"$info" | head -n1)
  height=$(sed -n 's/^height=//p' <<<"$info" | head -n1)
  rate=$(sed -n 's/^avg_frame_rate=//p' <<<"$info" | head -n1)
  if [ -z "$rate" ] || [ "$rate" = "0/0" ]; then rate=$(sed -n 's/^r_frame_rate=//p' <<<"$info" | head -n1); fi
  rotation=$(sed -n 's/^rotation=//p' <<<"$info" | head -n1)
  frames=$(sed -n 's/^nb_read_packets=//p' <<<"$info" | head -n1)
  if [ -z "$width" ] || [ -z "$height" ]; then die "$1: has no video stream"; fi
  case "${rotation:-0}" in
    90 | -90 | 270 | -270) local t=$width; width=$height; height=$t ;;
  esac
  printf '%s %s %s %s\n' "$width" "$height" "${rate:-25/1}" "${frames:-0}"
}

# The encoder options for an output file by its extension.
encoder_options() {
  local codec=mpeg4 quality=(-q:v 2)
  if ffmpeg -hide_banner -encoders 2>/dev/null | grep -q ' libx264 '; then
    codec=libx264 quality=(-crf 18 -preset medium)
  fi
  case "${1,,}" in
    *.gif) printf '%s\n' -an ;;
    *.mp4 | *.m4v | *.mov | *.mkv | *.avi)
      printf '%s\n' -map 0:v -map '1:a?' -c:a aac -c:v "$codec" "${quality[@]}" -pix_fmt yuv420p \
        -vf 'pad=ceil(iw/2)*2:ceil(ih/2)*2' ;;
    *) printf '%s\n' -an ;;
  esac
}

# render_video INPUT OUTPUT [KEYS]: decode, filter frame by frame, encode.
render_video() {
  local input=$1 output=$2 keys=${3:-} width height rate frames tmp
  case "$output" in *.*) ;; *) die "$output: needs an extension such as .mp4" ;; esac
  local probed
  probed=$(probe_video "$input") || exit 1
  read -r width height rate frames <<<"$probed"
  local key_args=() frame_args=()
  if [ -n "$keys" ]; then key_args=(--keys "$keys"); fi
  if [ "${frames:-0}" -gt 0 ]; then frame_args=(--frames "$frames"); fi
  local encode=()
  mapfile -t encode < <(encoder_options "$output")
  tmp=$(temp_beside "$output")
  local decode_log="$tmp.decode.log" encode_log="$tmp.encode.log"
  TEMP_FILES+=("$tmp" "$decode_log" "$encode_log")
  set +e
  ffmpeg -nostdin -v error -i "$input" -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt bgr24 - \
    2>"$decode_log" |
    "$VFHOST" render "$MODULE" "${key_args[@]}" "${frame_args[@]}" --raw "${width}x${height}" - - |
    ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s "${width}x${height}" -framerate "$rate" -i - \
      -i "$input" "${encode[@]}" -shortest "$tmp" 2>"$encode_log"
  local status=("${PIPESTATUS[@]}")
  set -e
  # The host says itself what was wrong; the others then only lost their pipe.
  if [ "${status[1]}" -ne 0 ]; then die "$input: not rendered"; fi
  if [ "${status[0]}" -ne 0 ]; then cat "$decode_log" >&2; die "$input: ffmpeg could not decode it"; fi
  if [ "${status[2]}" -ne 0 ]; then cat "$encode_log" >&2; die "$output: ffmpeg could not encode it"; fi
  mv -f "$tmp" "$output"
}

# render_picture INPUT OUTPUT [KEYS [TIME]]
render_picture() {
  local input=$1 output=$2 keys=${3:-} time=${4:-0}
  is_picture "$output" || die "$output: a picture is written as .png, .bmp or .jpg"
  local key_args=()
  if [ -n "$keys" ]; then key_args=(--keys "$keys"); fi
  "$VFHOST" render "$MODULE" "${key_args[@]}" --picture "$time" "$input" "$output" || die "$input: not rendered"
}

sample() {
  local out="$ROOT/out" stills
  mkdir -p "$out"
  say "run.sh: making a sample clip with ffmpeg's test source"
  local codec=(-c:v mpeg4 -q:v 2)
  if ffmpeg -hide_banner -encoders 2>/dev/null | grep -q ' libx264 '; then codec=(-c:v libx264 -crf 18); fi
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=30:duration=3 \
    "${codec[@]}" -pix_fmt yuv420p "$out/sample.mp4"
  say "run.sh: rendering it through $MODULE with the keys $SAMPLE_KEYS"
  render_video "$out/sample.mp4" "$out/sample-hue.mp4" "$SAMPLE_KEYS"

  # Frame 45 before and after, side by side: the picture path of the host.
  stills=$(mktemp -d "$out/.stills.XXXXXX")
  TEMP_FILES+=("$stills")
  ffmpeg -nostdin -v error -y -i "$out/sample.mp4" -vf 'select=eq(n\,45)' -frames:v 1 "$stills/before.png"
  "$VFHOST" render "$MODULE" --keys "$SAMPLE_KEYS" --frames 90 --picture 45 "$stills/before.png" "$stills/after.png"
  ffmpeg -nostdin -v error -y -i "$stills/before.png" -i "$stills/after.png" \
    -filter_complex '[0][1]hstack=inputs=2' "$stills/before-after.png"
  mv -f "$stills/before-after.png" "$out/before-after.png"

  say ""
  say "sample clip:         $out/sample.mp4 (320x240, 30 fps, 90 frames)"
  say "rendered:            $out/sample-hue.mp4 (keys $SAMPLE_KEYS)"
  say "before/after still:  $out/before-after.png (frame 45)"
}

main() {
  case $# in
    0) prepare; sample ;;
    2 | 3 | 4)
      [ -r "$1" ] || die "$1: cannot be read"
      local input output
      input=$(realpath "$1")
      output=$(realpath -m "$2")
      prepare
      if is_picture "$input"; then
        render_picture "$input" "$output" "${3:-}" "${4:-}"
      else
        if [ $# -gt 3 ]; then die "a TIME is given for pictures only"; fi
        render_video "$input" "$output" "${3:-}"
      fi
      say "run.sh: wrote $output"
      ;;
    *)
      sed -n '2,9s/^# \{0,1\}//p' "$0" >&2
      exit 2
      ;;
  esac
}

main "$@"
