#!/bin/sh
# The frei0r plug-in in ffmpeg's frei0r filter against the real hue.vft in
# the host program under Wine, on the same frames of ffmpeg's test source:
# constant parameters, and key lists (in seconds here, in frames there).
#   ffmpeg_host.sh WIN32_BUILD RELEASE_BUILD
set -eu
. "$(cd "$(dirname "$0")" && pwd)/host_test.sh"
host_test_start ffmpeg_host "$1" "$2"

# through_ffmpeg SIZE IN OUT PARAMS: the clip through the plug-in (ffmpeg
# converts bgr24 to the plug-in's RGBA and back without loss).
through_ffmpeg() {
  ffmpeg -nostdin -v error -f rawvideo -pix_fmt bgr24 -s "$1" -framerate 25 -i "$2" -threads 1 \
    -vf "frei0r=filter_name=huesatkeys:filter_params='$4'" -f rawvideo -pix_fmt bgr24 "$3"
}

through_vfhost() {
  "$WIN32/wine-run" "$WIN32/bin/vfhost.exe" render hue.vft --keys "$2" --raw "$1" - - <"$3" >"$4"
}

# name size frames ffmpeg-parameters vfhost-keys
run_case() {
  name=$1 size=$2 frames=$3 params=$4 keys=$5
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$frames" \
    -f rawvideo -pix_fmt bgr24 "$name-in.bgr"
  through_ffmpeg "$size" "$name-in.bgr" "$name-ffmpeg.bgr" "$params" 2>"$name-stderr.txt"
  if [ -s "$name-stderr.txt" ]; then
    echo "$name: the plug-in said something:" >&2
    cat "$name-stderr.txt" >&2
    exit 1
  fi
  through_vfhost "$size" "$keys" "$name-in.bgr" "$name-vfhost.bgr"
  same_frames "$name" "$name-ffmpeg.bgr" "$name-vfhost.bgr" "${size%x*}" "${size#*x}"
}

# Parameters 0.75 and 0.7 are a hue shift of 90 and a saturation shift of 40.
run_case constant 64x48 6 "0.75|0.7" "0:90,40"
run_case extremes 320x240 2 "0|1" "0:-180,100"
# ffmpeg passes doubles beyond 0..1 as they are: the shifts in degrees and
# percent (parameters 4 and 5, fractions cut toward zero) after an empty
# key list and the switch.
run_case degrees 64x48 3 "0.5|0.5||n|-90.9|40.9" "0:-90,40"
run_case degrees_added 64x48 3 "0.75|0.25||n|100|-60.5" "0:-170,-100"
# Keys in seconds (ffmpeg's time counts milliseconds, so the fourth
# parameter says so); at 25 fps 1.0 s is frame 25. Before the first key its
# options hold, after the last the last key's; a cut at 0.6 s.
run_case keys 64x48 50 "0.5|0.5|0.2\:-10,-10 0.6\:120,40 0.6\:-120,-40 1\:60,100 1.6\:-90,-100|y" \
  "5:-10,-10 15:120,40 15:-120,-40 25:60,100 40:-90,-100"
run_case keys_rising 128x16 30 "0.9|0.1|0\:-180,-100 1.16\:180,100|y" "0:-180,-100 29:180,100"

# A key list that does not read: one line on standard error, and the frames
# follow the two shift parameters.
through_ffmpeg 64x48 constant-in.bgr bad-ffmpeg.bgr "0.75|0.7|0\:0,0 1.5\:200,0|y" 2>bad-stderr.txt
if [ "$(grep -c 'huesatkeys: parameter Keys "0:0,0 1.5:200,0": key "1.5:200,0"' bad-stderr.txt)" != 1 ]; then
  echo "bad keys: expected one line naming the list on standard error, got:" >&2
  cat bad-stderr.txt >&2
  exit 1
fi
same_frames bad_keys bad-ffmpeg.bgr constant-vfhost.bgr 64 48

# Keys without the milliseconds switch: ffmpeg's milliseconds read as
# seconds are named in one line, once, however many frames follow.
through_ffmpeg 64x48 keys-in.bgr no-switch-ffmpeg.bgr "0.5|0.5|0.2\:-10,-10 0.6\:120,40" 2>no-switch-stderr.txt
if [ "$(grep -c 'huesatkeys: parameter Keys: frame times step by 40, too far apart for seconds' no-switch-stderr.txt)" != 1 ] ||
  [ "$(wc -l <no-switch-stderr.txt)" != 1 ]; then
  echo "keys without the switch: expected one line about milliseconds on standard error, got:" >&2
  cat no-switch-stderr.txt >&2
  exit 1
fi

# The README's ffmpeg line, as it stands there: a 4:2:0 H.264 file (High
# profile, which players take), its frames those of the same filter
# through a lossless encoder, but for the 4:2:0 encoding's loss.
line=$(grep -m 1 '^    ffmpeg -i in.mp4 -vf "frei0r=filter_name=huesatkeys' "$(dirname "$0")/../../../README.md" || true)
[ -n "$line" ] || { echo "README: no ffmpeg line for the plug-in" >&2; exit 1; }
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -c:v libx264 -pix_fmt yuv420p in.mp4
sh -c "$line" </dev/null >readme-ffmpeg.txt 2>&1 || { cat readme-ffmpeg.txt >&2; exit 1; }
if grep huesatkeys readme-ffmpeg.txt >&2; then
  echo "README's ffmpeg line: the plug-in had something to say" >&2
  exit 1
fi
stream=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,profile,pix_fmt -of csv=p=0 out.mp4)
[ "$stream" = "h264,High,yuv420p" ] || { echo "README's ffmpeg line writes $stream, not h264,High,yuv420p" >&2; exit 1; }
params=$(printf '%s\n' "$line" | sed "s/.*filter_params='\([^']*\)'.*/\1/")
ffmpeg -nostdin -v error -i in.mp4 -vf "frei0r=filter_name=huesatkeys:filter_params='$params'" -c:v libx264rgb -qp 0 \
  lossless.mkv
psnr=$(ffmpeg -nostdin -i out.mp4 -i lossless.mkv -lavfi "[0][1]psnr" -f null - 2>&1 |
  sed -n 's/.*PSNR .* average:\([0-9.]*\).*/\1/p')
if ! awk -v p="$psnr" 'BEGIN { exit !(p > 35) }'; then
  echo "README's ffmpeg line: its frames are ${psnr:-?} dB from the filter's own, not above 35" >&2
  exit 1
fi
echo "README's ffmpeg line: h264 High 4:2:0, $psnr dB from the lossless frames"
