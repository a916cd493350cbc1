#!/bin/sh
# The native tree's plug-in, built with the address and undefined-behaviour
# sanitizers, in a real host: ffmpeg, with the sanitizers' runtime preloaded
# (a host built without them cannot load the plug-in otherwise). A fault in
# the plug-in, a leak of its own or undefined behaviour ends ffmpeg with the
# sanitizer's report; the frames are held against the native pixel model.
#   sanitized_host.sh NATIVE_BUILD COMPILER
set -eu
NATIVE=$1
COMPILER=$2
RUNTIME=$("$COMPILER" -print-file-name="libclang_rt.asan-$(uname -m).so")
if [ ! -f "$RUNTIME" ]; then
  echo "sanitized_host: $COMPILER has no shared address-sanitizer runtime ($RUNTIME)"
  exit 1
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -f rawvideo -pix_fmt bgra in.bgra
# Keys in seconds: frame 4 is at 0.16 s.
status=0
LD_PRELOAD=$RUNTIME ASAN_OPTIONS=detect_leaks=1 FREI0R_PATH=$NATIVE/frei0r \
  ffmpeg -nostdin -v error -f rawvideo -pix_fmt bgra -s 64x48 -framerate 25 -i in.bgra \
  -vf "frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|0\:0,0 0.16\:90,50|y'" \
  -f rawvideo -pix_fmt bgra out.bgra 2>ffmpeg.err || status=$?
if [ "$status" != 0 ] || [ -s ffmpeg.err ]; then
  echo "sanitized_host: ffmpeg with the sanitized plug-in: status $status:"
  cat ffmpeg.err
  exit 1
fi
"$NATIVE/bin/e2e_native_reference" --bits 32 64x48 "0:0,0 4:90,50" in.bgra out.bgra
echo "sanitized_host: 5 frames through the sanitized plug-in in ffmpeg, as the model makes them"
