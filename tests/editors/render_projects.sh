#!/bin/sh
# Projects that Kdenlive 22.12 and Shotcut 22.12 saved, each with the
# filter on a clip and two key frames (frame 0: hue -90, saturation -40;
# frame 75: hue +90, saturation +60), rendered by melt, the engine both
# editors render with. Their frames are held against the native pixel model
# at the keys, between them and after the last. At frame k MLT's linear
# animation gives v0 + (v1 - v0) * (k / 75); then
#   - the projects of the 0..1 parameters 0 and 1 (0.25 -> 0.75 and
#     0.3 -> 0.8) get that rounded to whole degrees (v * 360 - 180) and
#     percent (v * 200 - 100), halves up (no value on these ramps is one);
#   - the projects of the parameters in degrees and percent, 4 and 5, get
#     it with the fraction cut off toward zero: the value Kdenlive and the
#     Shotcut panel show there (on this ramp 4 frames in 10 round the other
#     way).
#
# The project files are as the editors wrote them but for the clip: a
# lossless RGB clip of ffmpeg's test source instead of the editor's H.264
# one, and the metadata the editors had read from that one left out. The
# Kdenlive one in degrees is the Kdenlive project with its effect's two
# properties as Kdenlive 22.12 writes them with the present description;
# the Shotcut one in degrees is the Shotcut project as Shotcut 22.12 saved
# it after its panel had opened the filter and moved the 0..1 keys to
# degrees and percent.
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
sed "s#@CLIP_FOLDER@#$WORK#" "$HERE/kdenlive_degrees_project.kdenlive" >degrees.kdenlive
cp "$HERE/shotcut_project.mlt" project.mlt
cp "$HERE/shotcut_degrees_project.mlt" degrees.mlt

# options_at PROJECT K: the options at frame K, "HUE,SAT"
options_at() {
  case $1 in
  degrees.kdenlive | degrees.mlt) rule=cut ;;
  *) rule=round ;;
  esac
  awk -v k="$2" -v rule=$rule '
    function round(x) { x += 0.5 + 1e-9; return x < 0 && x != int(x) ? int(x) - 1 : int(x) }
    function between(v0, v1) { return v0 + (v1 - v0) * ((k > 75 ? 75 : k) / 75) }
    BEGIN {
      if (rule == "cut")
        printf "%d,%d\n", int(between(-90, 90)), int(between(-40, 60))
      else
        printf "%d,%d\n", round(between(0.25, 0.75) * 360 - 180), round(between(0.3, 0.8) * 200 - 100)
    }'
}

status=0
for project in project.kdenlive project.mlt degrees.kdenlive degrees.mlt; do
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
  # Every frame: at the first key, between the keys, at the second, after it.
  matched=0
  for k in $(seq 0 99); do
    options=$(options_at "$project" $k)
    dd if=clip.bgr of=source-frame.bgr bs=$FRAME skip=$k count=1 status=none
    dd if=rendered.bgr of=rendered-frame.bgr bs=$FRAME skip=$k count=1 status=none
    if "$CHECK" "${WIDTH}x$HEIGHT" "0:$options" source-frame.bgr rendered-frame.bgr >check.txt 2>&1; then
      matched=$((matched + 1))
    else
      echo "$project: frame $k is not the model's with $options:" >&2
      cat check.txt >&2
      status=1
    fi
  done
  echo "$project: $matched of 100 frames as the model's, first $(options_at "$project" 0), then $(options_at "$project" 1), ..."
done
exit $status
