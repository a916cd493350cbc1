#!/bin/sh
# The frei0r plug-in in GStreamer (plugins-bad's frei0r wrapper), which
# makes an element of every frei0r plug-in and names it after the plug-in's
# info name: the element is found by its clean name, and its frames, with
# constant shifts and with a key list (GStreamer passes seconds), are the
# native pixel model's.
#   gstreamer_host.sh WORK_BUILD RELEASE_BUILD NATIVE_BUILD
set -eu
. "$(cd "$(dirname "$0")" && pwd)/host_test.sh"
host_test_start gstreamer_host "$1" "$2"
CHECK=$(cd "$3" && pwd)/bin/e2e_native_reference
[ -x "$CHECK" ] || { echo "gstreamer_host: $CHECK is not built (tools/build.sh)" >&2; exit 1; }
# A registry of the test's own: the user's would be rewritten for our
# FREI0R_PATH, and tests running at once would race on it.
export GST_REGISTRY="$PWD/registry.bin"
ELEMENT=frei0r-filter-hue-and-saturation-shift
# Rows of 64 bgr pixels are a multiple of 4 bytes: GStreamer pads others.
SIZE=64x48 WIDTH=64 HEIGHT=48 FRAMES=30

gst-inspect-1.0 "$ELEMENT" >inspect.txt 2>&1 || {
  echo "gst-inspect-1.0 finds no element $ELEMENT:" >&2
  gst-inspect-1.0 frei0r 2>&1 | grep -i hue >&2 || echo "(no frei0r element with hue in its name)" >&2
  exit 1
}
longname=$(sed -n 's/^ *Long-name *//p' inspect.txt)
if [ "$longname" != "Hue and Saturation Shift" ]; then
  echo "$ELEMENT: its long name is \"$longname\", not \"Hue and Saturation Shift\"" >&2
  exit 1
fi
# The properties GStreamer makes of the parameters, by their names. Its
# doubles run from 0 to 1; the defaults of the shifts in degrees and percent
# (0, no change) lie within that, which GStreamer sets on every instance.
for property in hue-shift saturation-shift keys time-in-milliseconds hue-in-degrees saturation-in-percent; do
  grep -q "^  $property *:" inspect.txt || {
    echo "$ELEMENT has no property $property:" >&2
    cat inspect.txt >&2
    exit 1
  }
done
for property in hue-in-degrees saturation-in-percent; do
  default=$(sed -n "/^  $property *:/,/Default:/s/.*Default: *\([^ ]*\).*/\1/p" inspect.txt)
  [ "$default" = 0 ] || { echo "$ELEMENT: property $property defaults to \"$default\", not 0" >&2; exit 1; }
done
echo "gst-inspect-1.0: $ELEMENT, \"$longname\""

ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$SIZE:rate=25" -frames:v $FRAMES -f rawvideo -pix_fmt bgr24 \
  clip.bgr
# through_gstreamer NAME PROPERTY...: the clip through the element, as bgr
# (videoconvert takes bgr to the element's RGBA and back without loss).
through_gstreamer() {
  name=$1
  shift
  gst-launch-1.0 -q filesrc location=clip.bgr ! \
    rawvideoparse width=$WIDTH height=$HEIGHT format=bgr framerate=25/1 ! videoconvert ! \
    "$ELEMENT" "$@" ! videoconvert ! video/x-raw,format=BGR ! filesink location="$name.bgr" >"$name.txt" 2>&1 || {
    echo "gst-launch-1.0: $name failed:" >&2
    cat "$name.txt" >&2
    exit 1
  }
  if grep huesatkeys "$name.txt" >&2; then
    echo "$name: the plug-in had something to say" >&2
    exit 1
  fi
}
# against_model NAME KEYS: the frames are the model's with KEYS (times in
# frames).
against_model() {
  if "$CHECK" "$SIZE" "$2" clip.bgr "$1.bgr" >"$1-check.txt" 2>&1; then
    echo "$1: $FRAMES frames as the model's with $2"
  else
    echo "$1: not the model's frames with $2:" >&2
    cat "$1-check.txt" >&2
    exit 1
  fi
}

through_gstreamer constant hue-shift=0.75 saturation-shift=0.7
against_model constant "0:90,40"
# Within GStreamer's 0..1 the degrees and percent add a degree or nothing.
through_gstreamer added hue-shift=0.75 saturation-shift=0.7 hue-in-degrees=1 saturation-in-percent=0.9
against_model added "0:91,40"
# Keys in seconds: at 25 frames a second 0.2 s is frame 5 and 1 s frame 25.
through_gstreamer keys "keys=0.2:-10,-10 0.6:120,40 0.6:-120,-40 1:60,100"
against_model keys "5:-10,-10 15:120,40 15:-120,-40 25:60,100"
