#!/bin/sh
# A clip made with ffmpeg goes through the host program under Wine as a raw
# bgr24 stream, through the real hue.vft, and every rendered frame is checked
# against the native build of the pixel model at the options its keys give.
#   render_clip.sh WIN32_BUILD NATIVE_BUILD
set -eu
WIN32=$1
NATIVE=$2
CHECK="$NATIVE/bin/e2e_native_reference"
if [ ! -x "$CHECK" ]; then
  echo "render_clip: $CHECK is missing: build the native tree (tools/build.sh) first" >&2
  exit 1
fi
WORK="$WIN32/e2e/render_clip"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"

# name size frames keys-given-to-the-host keys-the-checker-expects
run_case() {
  name=$1 size=$2 frames=$3 keys=$4 expect=$5
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$size:rate=30" -frames:v "$frames" \
    -f rawvideo -pix_fmt bgr24 "$name-in.bgr"
  if [ -n "$keys" ]; then
    "$WIN32/wine-run" "$WIN32/bin/vfhost.exe" render hue.vft --keys "$keys" --frames "$frames" \
      --raw "$size" - - <"$name-in.bgr" >"$name-out.bgr"
  else
    "$WIN32/wine-run" "$WIN32/bin/vfhost.exe" render hue.vft --frames "$frames" \
      --raw "$size" - - <"$name-in.bgr" >"$name-out.bgr"
  fi
  echo "$name: keys \"$expect\""
  "$CHECK" "$size" "$expect" "$name-in.bgr" "$name-out.bgr"
}

# Keys over the whole clip, rising and falling, the hue through its wrap.
run_case spanning 64x48 90 "0:-10,-10 45:120,40 89:-90,-100" "0:-10,-10 45:120,40 89:-90,-100"
# Keys inside the clip: the first key's options before it, the last key's after.
# A width of 66 pads every row of the host's frames by 2 bytes.
run_case inside 66x50 40 "10:90,50 20:-180,-50 25:180,100" "10:90,50 20:-180,-50 25:180,100"
# Two keys at one time: a cut from one to the other.
run_case cut 32x24 30 "0:0,0 12:60,20 12:-60,-20 29:0,0" "0:0,0 12:60,20 12:-60,-20 29:0,0"
# No keys: the filter's own new sequence, -10,-10 at the first frame and
# 10,10 at the last.
run_case defaults 48x32 30 "" "0:-10,-10 29:10,10"
