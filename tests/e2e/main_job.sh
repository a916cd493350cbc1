#!/bin/sh
# The main job as a new user runs it, tools/run.sh with no arguments, and
# with a user's own input, tools/run.sh INPUT OUTPUT [KEYS [TIME]], on a video with sound and
# on a picture, and a refused key list that leaves nothing behind; every
# output's pixels held against the native pixel model.
#   main_job.sh WIN32_BUILD NATIVE_BUILD
set -eu
WIN32=$1
NATIVE=$2
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CHECK="$NATIVE/bin/e2e_native_reference"
if [ ! -x "$CHECK" ]; then
  echo "main_job: $CHECK is missing: build the native tree (tools/build.sh) first" >&2
  exit 1
fi
WORK="$WIN32/e2e/main_job"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
export VFHOST_BUILD="$WIN32" HUEVIDEO="$NATIVE/bin/huevideo" RUN_OUT="$WORK/out"

# The sample job: its three files, and no scratch folder left behind.
if ! "$ROOT/tools/run.sh" </dev/null 2>sample.log; then
  cat sample.log >&2
  echo "main_job: tools/run.sh with no arguments failed" >&2
  exit 1
fi
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 out/sample-hue.mp4)
[ "$frames" = 90 ] || { echo "main_job: the sample has $frames frames of 90" >&2; exit 1; }
size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 out/before-after.png)
[ "$size" = 640,240 ] || { echo "main_job: the before/after still is $size, not 640,240" >&2; exit 1; }
left=$(ls -A out | sort | tr '\n' ' ')
[ "$left" = "before-after.png sample-hue.mp4 sample.mp4 " ] || { echo "main_job: out/ holds $left" >&2; exit 1; }
# What it says it wrote is what is there: no "wrote" line names a scratch
# file moved or removed after it.
wrote=$(sed -n 's/^huevideo: wrote //p' sample.log)
[ "$wrote" = "$RUN_OUT/sample-hue.mp4" ] || { cat sample.log >&2; echo "main_job: its \"wrote\" lines name $wrote" >&2; exit 1; }
grep -q "^before/after still: *$RUN_OUT/before-after.png " sample.log ||
  { cat sample.log >&2; echo "main_job: the still's place is not named" >&2; exit 1; }
# The pixels. Both clips went through x264 (the sample at crf 18, the
# rendering at huevideo's own): each frame comes 2.9 from the model on
# average at most here, and a key 10 degrees or a frame off comes 8.5.
to_raw() { ffmpeg -nostdin -v error -y -i "$1" -fps_mode passthrough $SW -f rawvideo -pix_fmt bgr24 "$2"; }
SW="-sws_flags bicubic+accurate_rnd+full_chroma_int+full_chroma_inp"
to_raw out/sample.mp4 sample.bgr
to_raw out/sample-hue.mp4 sample-hue.bgr
"$CHECK" --within 4 320x240 "0:-10,-10 45:120,40 89:-90,-100" sample.bgr sample-hue.bgr ||
  { echo "main_job: the sample's pixels are not the model's" >&2; exit 1; }
# The still, a PNG: its right half is the model's of its left, frame 45 (a
# key: 120,40) of the sample, exactly.
ffmpeg -nostdin -v error -y -i out/before-after.png -vf crop=320:240:0:0 -f rawvideo -pix_fmt bgr24 before.bgr
ffmpeg -nostdin -v error -y -i out/before-after.png -vf crop=320:240:320:0 -f rawvideo -pix_fmt bgr24 after.bgr
"$CHECK" 320x240 "0:120,40" before.bgr after.bgr ||
  { echo "main_job: the still's right half is not the model's of its left" >&2; exit 1; }
# (taken from the clip as ffmpeg makes a PNG of it)
ffmpeg -nostdin -v error -y -i out/sample.mp4 -vf 'select=eq(n\,45)' -frames:v 1 frame45.png
ffmpeg -nostdin -v error -y -i frame45.png -f rawvideo -pix_fmt bgr24 frame45.bgr
cmp -s frame45.bgr before.bgr || { echo "main_job: the still's left half is not the sample's frame 45" >&2; exit 1; }

ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=96x64:rate=25:duration=2 \
  -f lavfi -i sine=frequency=440:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest clip.mkv

# A video: every frame rendered, the sound kept.
"$ROOT/tools/run.sh" clip.mkv clip-hue.mp4 "0:0,0 49:120,60"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 clip-hue.mp4)
[ "$frames" = 50 ] || { echo "main_job: $frames frames rendered of 50" >&2; exit 1; }
audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_type -of csv=p=0 clip-hue.mp4)
[ "$audio" = audio ] || { echo "main_job: the sound was lost" >&2; exit 1; }
# (96x64 in 4:2:0 twice: 8.1 from the model at most here, 13.5 with the
# last key 10 degrees or 4 frames off)
to_raw clip.mkv clip.bgr
to_raw clip-hue.mp4 clip-hue.bgr
"$CHECK" --within 10 96x64 "0:0,0 49:120,60" clip.bgr clip-hue.bgr ||
  { echo "main_job: the video's pixels are not the model's" >&2; exit 1; }

# A picture at frame 5, half-way from 0,0 to 90,50: the options 45,25.
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=40x30 -frames:v 1 still.png
"$ROOT/tools/run.sh" still.png still-hue.png "0:0,0 10:90,50" 5
ffmpeg -nostdin -v error -i still.png -f rawvideo -pix_fmt bgr24 still.bgr
ffmpeg -nostdin -v error -i still-hue.png -f rawvideo -pix_fmt bgr24 still-hue.bgr
"$CHECK" 40x30 "0:45,25" still.bgr still-hue.bgr

# A key list that does not parse: the job fails and writes nothing.
before=$(ls -A | sort)
if "$ROOT/tools/run.sh" clip.mkv refused.mp4 "0:0,0 49:120" 2>refused.log; then
  echo "main_job: a bad key list was accepted" >&2
  exit 1
fi
grep -q 'key "49:120"' refused.log || { cat refused.log >&2; echo "main_job: the key was not named" >&2; exit 1; }
after=$(ls -A | grep -v '^refused.log$' | sort)
[ "$before" = "$after" ] || { echo "main_job: left behind: $after" >&2; exit 1; }
echo "main_job: sample job, video, picture and refusal as expected"
