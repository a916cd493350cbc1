#!/bin/sh
# Projects that Kdenlive 22.12 and Shotcut 22.12 saved, each with the
# filter on a clip and two key frames (frame 0: hue -90, saturation -40;
# frame 75: hue +90, saturation +60, as 0.25 -> 0.75 and 0.3 -> 0.8 of the
# plug-in's 0..1 parameters), rendered by melt, the engine both editors
# render with. Their frames are held against the native pixel model at the
# keys, between them and after the last: at frame k MLT's linear animation
# gives v0 + (v1 - v0) * k / 75, which the plug-in rounds to whole degrees
# (v * 360 - 180) and percent (v * 200 - 100).
#
# The project files are as the editors wrote them but for the clip: a
# lossless RGB clip of ffmpeg's test source instead of the editor's H.264
# one, and the metadata the editors had read from that one left out.
#   render_projects.sh WORK_BUILD RELEASE_BUILD NATIVE_BUILD
# (a scratch folder in WORK_BUILD, the plug-in of RELEASE_BUILD, the
# checker of NATIVE_BUILD)
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
CHECK=$(cd "$3" && pwd)/bin/e2e_native_reference
for file in "$2/frei0r/huesatkeys.so" "$CHECK"; do
  [ -f "$file" ] || { echo "render_projects: $file is not built (tools/build.sh)" >&2; exit 1; }
done
export FREI0R_PATH=$(cd "$2/frei0r" && pwd)
WORK=$1/e2e/editors_projects
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"

WIDTH=640 HEIGHT=360 FRAME=$((640 * 360 * 3))
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=${WIDTH}x$HEIGHT:rate=25" -frames:v 100 -pix_fmt rgb24 \
  -c:v libx264rgb -qp 0 clip.mkv
ffmpeg -nostdin -v error -i clip.mkv -f rawvideo -pix_fmt bgr24 clip.bgr
# Kdenlive names its clips relative to the project's root folder.
sed "s#@CLIP_FOLDER@#$WORK#" "$HERE/kdenlive_project.kdenlive" >project.kdenlive
cp "$HERE/shotcut_project.mlt" project.mlt

# the options at frame k: "HUE,SAT"
options_at() {
  awk -v k="$1" 'function round(x) { return x < 0 ? -int(-x + 0.5) : int(x + 0.5) }
    BEGIN {
      p = (k > 75 ? 75 : k) / 75
      printf "%d,%d\n", round((0.25 + (0.75 - 0.25) * p) * 360 - 180), round((0.3 + (0.8 - 0.3) * p) * 200 - 100)
    }'
}

status=0
for project in project.kdenlive project.mlt; do
  # Kdenlive's timeline runs on with its black track: the clip's 100 frames.
  melt -quiet "$project" out=99 -consumer avformat:rendered.mkv vcodec=libx264rgb qp=0 an=1 \
    >melt.txt 2>&1 || { echo "$project: melt failed:" >&2; cat melt.txt >&2; exit 1; }
  if grep huesatkeys melt.txt >&2; then
    echo "$project: the plug-in had something to say" >&2
    status=1
  fi
  ffmpeg -nostdin -v error -y -i rendered.mkv -f rawvideo -pix_fmt bgr24 rendered.bgr
  frames=$(($(wc -c <rendered.bgr) / FRAME))
  if [ "$frames" != 100 ]; then
    echo "$project: melt rendered $frames frames, not the clip's 100" >&2
    status=1
    continue
  fi
  # At the first key, between the keys, at the second key, after it.
  for k in 0 1 30 50 74 75 99; do
    options=$(options_at $k)
    dd if=clip.bgr of=source-frame.bgr bs=$FRAME skip=$k count=1 status=none
    dd if=rendered.bgr of=rendered-frame.bgr bs=$FRAME skip=$k count=1 status=none
    if "$CHECK" "${WIDTH}x$HEIGHT" "0:$options" source-frame.bgr rendered-frame.bgr >check.txt 2>&1; then
      echo "$project: frame $k with $options as the model"
    else
      echo "$project: frame $k is not the model's with $options:" >&2
      cat check.txt >&2
      status=1
    fi
  done
done
exit $status
