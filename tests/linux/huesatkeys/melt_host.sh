#!/bin/sh
# The frei0r plug-in in MLT (melt) against the real hue.vft in the host
# program under Wine, on a lossless RGB clip of ffmpeg's test source:
# constant parameters, MLT's own key-framed parameters at their keys, and
# the plug-in's key list (seconds) against the same keys in frames.
#   melt_host.sh WIN32_BUILD RELEASE_BUILD
set -eu
. "$(cd "$(dirname "$0")" && pwd)/host_test.sh"
host_test_start melt_host "$1" "$2"
SIZE=66x50 # rows of 198 bytes: the host program pads them, MLT does not
WIDTH=66 HEIGHT=50 FRAMES=20

ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$SIZE:rate=25" -frames:v $FRAMES -pix_fmt rgb24 \
  -c:v libx264rgb -qp 0 clip.mkv
ffmpeg -nostdin -v error -i clip.mkv -f rawvideo -pix_fmt bgr24 clip.bgr

# through_melt NAME PROPERTY...: the clip through the plug-in, decoded to bgr24.
# melt can end, with status 0 and not a word, before its file consumer has
# written anything of what it holds (seen once on a loaded machine: an
# empty file): that one outcome is MLT's, and runs once more, said here and
# counted among the suite's reruns. Anything else melt writes is checked.
through_melt() {
  name=$1
  shift
  for try in 1 2; do
    melt -quiet clip.mkv -filter frei0r.huesatkeys "$@" \
      -consumer "avformat:$name.mkv" vcodec=libx264rgb qp=0 an=1 >/dev/null 2>"$name-melt.txt" </dev/null || {
      echo "melt: $name failed:" >&2
      cat "$name-melt.txt" >&2
      exit 1
    }
    [ ! -f "$name.mkv" ] || [ -s "$name.mkv" ] && break
    if [ "$try" = 2 ]; then
      echo "melt: $name: status 0 and an empty $name.mkv, twice" >&2
      exit 1
    fi
    said="melt_host: melt ended with status 0 and an empty $name.mkv (its consumer had written nothing); run again"
    echo "$said" >&2
    [ -z "${HUE_WINE_RERUN_LOG:-}" ] || echo "$said" >>"$HUE_WINE_RERUN_LOG"
  done
  ffmpeg -nostdin -v error -i "$name.mkv" -f rawvideo -pix_fmt bgr24 "$name.bgr"
}

through_vfhost() {
  "$WIN32/wine-run" "$WIN32/bin/vfhost.exe" render hue.vft --keys "$1" --raw "$SIZE" - - <clip.bgr >"$2"
}

# Constant parameters: 0.75 and 0.7 are 90 and 40.
through_melt constant 0=0.75 1=0.7
through_vfhost "0:90,40" constant-vfhost.bgr
same_frames constant constant.bgr constant-vfhost.bgr $WIDTH $HEIGHT

# MLT's own animation of parameter 0 from 0.5 (0) at frame 0 to 0.75 (90) at
# frame 9: at each key the frame of that key's constant options.
through_melt animated "0=0=0.5;9=0.75" 1=0.7
through_melt still 0=0.5 1=0.7
for k in 0 9 15; do
  frame_of animated.bgr $k $WIDTH $HEIGHT animated-$k.bgr
done
frame_of still.bgr 0 $WIDTH $HEIGHT still-0.bgr
frame_of constant.bgr 9 $WIDTH $HEIGHT constant-9.bgr
frame_of constant.bgr 15 $WIDTH $HEIGHT constant-15.bgr
same_frames "animated at frame 0" animated-0.bgr still-0.bgr $WIDTH $HEIGHT
same_frames "animated at frame 9" animated-9.bgr constant-9.bgr $WIDTH $HEIGHT
same_frames "animated after frame 9" animated-15.bgr constant-15.bgr $WIDTH $HEIGHT

# The key list: MLT's time counts seconds, 0.04 s a frame here.
through_melt keys "2=0.12:-10,-10 0.4:120,40 0.4:-60,-20 0.68:-90,-100"
through_vfhost "3:-10,-10 10:120,40 10:-60,-20 17:-90,-100" keys-vfhost.bgr
same_frames keys keys.bgr keys-vfhost.bgr $WIDTH $HEIGHT
# With the filter's threads property MLT runs one instance on several
# threads at once, each on a slice of the rows (50 rows: 2 slices of 25).
through_melt keys-slices "2=0.12:-10,-10 0.4:120,40 0.4:-60,-20 0.68:-90,-100" threads=4
same_frames "keys in slices" keys-slices.bgr keys-vfhost.bgr $WIDTH $HEIGHT
# MLT's seconds are seconds: the plug-in has nothing to say about them.
if grep 'huesatkeys' keys-melt.txt keys-slices-melt.txt >&2; then
  echo "keys: the plug-in took MLT's time for milliseconds" >&2
  exit 1
fi

# A bad key list on two clips' filters rendered by eight threads: MLT makes
# an instance per thread and per filter, and loads the plug-in anew for each
# filter. The process names the list once, and every frame follows the two
# shifts (0.75 and 0.7 are 90 and 40).
bad="0:0,0 1.5:200,0"
melt -quiet clip.mkv -attach-cut frei0r.huesatkeys 0=0.75 1=0.7 "2=$bad" \
  clip.mkv -attach-cut frei0r.huesatkeys 0=0.75 1=0.7 "2=$bad" \
  -consumer avformat:bad.mkv vcodec=libx264rgb qp=0 an=1 real_time=-8 >/dev/null 2>bad-melt.txt || {
  echo "melt: bad keys failed:" >&2
  cat bad-melt.txt >&2
  exit 1
}
said=$(grep -c 'huesatkeys' bad-melt.txt || true)
want="huesatkeys: parameter Keys \"$bad\": key \"1.5:200,0\": the hue shift must be a whole number -180..180; frames follow Hue shift and Saturation shift"
if [ "$said" != 1 ] || [ "$(grep huesatkeys bad-melt.txt)" != "$want" ]; then
  echo "bad keys in eight threads: expected the one line" >&2
  echo "  $want" >&2
  echo "got $said:" >&2
  cat bad-melt.txt >&2
  exit 1
fi
echo "bad keys in eight threads and two filters: said once"
ffmpeg -nostdin -v error -i bad.mkv -f rawvideo -pix_fmt bgr24 bad.bgr
cat constant-vfhost.bgr constant-vfhost.bgr >constant-twice-vfhost.bgr
same_frames "bad keys, two clips" bad.bgr constant-twice-vfhost.bgr $WIDTH $HEIGHT

# MLT's key frames on the 0..1 parameters and the plug-in's own key list are
# two ways to the same keys; on a rising stretch they give the same frames,
# every frame: -90,-40 at frame 0 to 90,60 at frame 15 (0.6 s), then held.
through_melt rising "0=0=0.25;15=0.75" "1=0=0.3;15=0.8"
through_melt rising-keys "2=0:-90,-40 0.6:90,60"
same_frames "rising, MLT's key frames and the key list" rising.bgr rising-keys.bgr $WIDTH $HEIGHT

# ... and on every half, rising or falling: stretches of two frames between
# keys an odd number apart put a half on the frame between, which the key
# list takes up (from + trunc((to - from) * 0.5 + 0.5)), and so do the 0..1
# parameters. The 0..1 values are the degrees' and percents' as the editors
# wrote them, (H + 180) / 360 and (S + 100) / 200.
hue_keys="-60 -59 -60 -57 60 59 62" sat_keys="-20 -19 -22 -21 31 30 33"
animation() { # SCALE OFFSET VALUE...: "0=v;2=v;..." of the 0..1 values
  scale=$1 offset=$2
  shift 2
  printf '%s\n' "$@" | awk -v s="$scale" -v o="$offset" \
    '{ printf "%s%d=%.17g", (NR > 1 ? ";" : ""), 2 * (NR - 1), ($1 + o) / s }'
}
# shellcheck disable=SC2086
through_melt halves "0=$(animation 360 180 $hue_keys)" "1=$(animation 200 100 $sat_keys)"
# The same keys as a list, two frames (0.08 s) apart.
list="" i=0
# shellcheck disable=SC2086
set -- $sat_keys
for hue in $hue_keys; do
  list="$list${list:+ }$(awk -v i=$i 'BEGIN { printf "%g", 0.08 * i }'):$hue,$1"
  shift
  i=$((i + 1))
done
through_melt halves-keys "2=$list"
same_frames "halves, MLT's key frames and the key list ($list)" halves.bgr halves-keys.bgr $WIDTH $HEIGHT
