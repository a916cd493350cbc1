#!/bin/sh
# Draws editors/shotcut/huesatkeys/icon.webp, the filter's icon in Shotcut's
# filter list: as Shotcut's own filters' icons, 200x200 frames of a test
# picture with the filter at work, here the hue turning once round and the
# saturation falling and rising again, by the plug-in itself through
# ffmpeg's frei0r filter.
#   editors/shotcut/make_icon.sh RELEASE_BUILD    (build/release)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PLUGINS=$(cd "${1:-$ROOT/build/release}/frei0r" && pwd)
[ -f "$PLUGINS/huesatkeys.so" ] || { echo "make_icon: $PLUGINS/huesatkeys.so is not built" >&2; exit 1; }
OUT=$ROOT/editors/shotcut/huesatkeys/icon.webp
TMP=$(mktemp "$OUT.XXXXXX")
trap 'rm -f "$TMP"' EXIT INT TERM
# 13 frames at 4 a second; the key list's times in seconds (|y: ffmpeg's
# milliseconds).
FREI0R_PATH=$PLUGINS ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=200x200:rate=4" -frames:v 13 \
  -vf "frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|0\:-180,0 1.5\:0,-60 3\:180,0|y'" \
  -c:v libwebp_anim -lossless 0 -quality 80 -loop 0 -f webp "$TMP"
chmod 644 "$TMP"
mv -f "$TMP" "$OUT"
trap - EXIT INT TERM
echo "make_icon: wrote $OUT"
