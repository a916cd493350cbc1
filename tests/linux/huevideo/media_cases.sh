#!/bin/bash
# huevideo on media made here by ffmpeg's sources: what each kind of clip
# keeps (sound longer or shorter than the picture, variable frame rate, colour
# tags and range, aspect ratio, rotation, odd sizes, one frame, a trimmed clip,
# subtitles, other containers, RGB-coded and 10-bit input, alpha in video,
# HDR10 metadata, fields, attachments and timecode, 5.1 sound, GIF palettes
# and loop counts), pictures with alpha and EXIF orientation, damaged input
# (what can be read written, the loss told), and the refusals (no frames,
# outputs that cannot be written, Ctrl-C) that must leave nothing behind.
# Pixels are held against the native pixel model.
#   media_cases.sh WIN32_BUILD NATIVE_BUILD RELEASE_BUILD
# (the release tree's frei0r plug-in is the one ffmpeg loads)
set -eEuo pipefail
# A command that stops the script under -e says which one it was, inside a
# function too.
trap 'echo "media_cases: stopped at line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
WIN32=$1
NATIVE=$2
RELEASE=${3:-}
PLUGIN_DIR="$RELEASE/frei0r"
HUEVIDEO="$NATIVE/bin/huevideo"
CHECK="$NATIVE/bin/e2e_native_reference"
for tool in "$HUEVIDEO" "$CHECK"; do
  [ -x "$tool" ] || { echo "media_cases: $tool is missing: build the native tree first" >&2; exit 1; }
done
# A case whose Wine server went away under it runs once more, as the Wine
# test cases do; the cases read no standard input but the ones given "-".
HUEVIDEO_RERUN=("$(dirname "$0")/../../support/rerun_on_lost_server.sh" "$HUEVIDEO")
WORK="$WIN32/e2e/media_cases"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
export VFHOST_BUILD="$WIN32"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
make() { ffmpeg -nostdin -v error -y "$@"; }
probe() { ffprobe -v error "$@"; }
# FILE STREAM ENTRIES: one value per line.
entries() { probe -select_streams "$2" -show_entries "stream=$3" -of default=nw=1:nk=1 "$1"; }
# FILE STREAM TAGS: one tag's value a line.
tags_of() { probe -select_streams "$2" -show_entries "stream_tags=$3" -of default=nw=1:nk=1 "$1"; }
frames_of() { probe -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
SW="-sws_flags bicubic+accurate_rnd+full_chroma_int+full_chroma_inp"
to_raw() { ffmpeg -nostdin -v error -y -i "$1" $SW -f rawvideo -pix_fmt "${3:-bgr24}" "$2"; }
# NAME INPUT OUTPUT SIZE KEYS-EXPECTED MEAN [huevideo args]: rendered, and within MEAN of the model.
render_and_check() {
  local name=$1 input=$2 output=$3 size=$4 expect=$5 mean=$6
  shift 6
  if ! "${HUEVIDEO_RERUN[@]}" "$input" "$output" "$@" 2>"$name.log"; then fail "$name: $(cat "$name.log")"; return 1; fi
  to_raw "$input" "$name-in.bgr"
  to_raw "$output" "$name-out.bgr"
  "$CHECK" --within "$mean" "$size" "$expect" "$name-in.bgr" "$name-out.bgr" >/dev/null || fail "$name: pixels"
}
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { e = a - b; if (e < 0) e = -e; exit !(e <= d) }'; }
# ls of the folder, to show that a refusal leaves nothing behind.
listing() { ls -A | grep -v '\.log$' | sort; }

KEYS="0:0,0 29:60,20"
echo "== sound shorter and longer than the picture: both kept whole, copied"
make -f lavfi -i testsrc2=size=64x48:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=1.13 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac short-sound.mkv
make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=2 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac long-sound.mkv
for clip in short-sound long-sound; do
  "${HUEVIDEO_RERUN[@]}" $clip.mkv $clip.mp4 --keys "$KEYS" 2>$clip.log || { fail "$clip: $(cat $clip.log)"; continue; }
  [ "$(frames_of $clip.mp4)" = "$(frames_of $clip.mkv)" ] || fail "$clip: frames $(frames_of $clip.mp4)"
  a_in=$(probe -select_streams a -show_entries packet=pts_time -of csv=p=0 $clip.mkv | wc -l)
  a_out=$(probe -select_streams a -show_entries packet=pts_time -of csv=p=0 $clip.mp4 | wc -l)
  [ "$a_in" = "$a_out" ] || fail "$clip: $a_out sound packets of $a_in"
  if grep -q 're-encoded' $clip.log; then fail "$clip: the sound was re-encoded"; fi
done

echo "== variable frame rate: every frame's time kept"
make -f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 50 \
  -vf "setpts='if(lt(N,30),N/30,1+(N-30)/10)/TB'" -fps_mode passthrough -c:v libx264 -pix_fmt yuv420p vfr.mkv
for out in vfr.mkv vfr.mp4; do
  "${HUEVIDEO_RERUN[@]}" vfr.mkv "out-$out" --keys "$KEYS" 2>vfr.log || { fail "vfr $out: $(cat vfr.log)"; continue; }
  probe -select_streams v -show_entries frame=best_effort_timestamp_time -of default=nw=1:nk=1 vfr.mkv >vfr-in.times
  probe -select_streams v -show_entries frame=best_effort_timestamp_time -of default=nw=1:nk=1 "out-$out" >vfr-out.times
  paste -d' ' vfr-in.times vfr-out.times | awk '{ e = $1 - $2; if (e < 0) e = -e; if (e > 0.0015) bad++ }
    END { exit bad > 0 || NR != 50 }' || fail "vfr $out: frame times differ: $(paste -d' ' vfr-in.times vfr-out.times | tr '\n' ' ' | cut -c1-300)"
done

echo "== colour: BT.709 limited and full range keep their tags and their colours"
for range in tv pc; do
  make -f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 30 -c:v libx264 -crf 0 -pix_fmt yuv444p \
    -color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range $range bt709-$range.mkv
  render_and_check bt709-$range bt709-$range.mkv bt709-$range.mp4 96x64 "$KEYS" 1 --keys "$KEYS" --crf 0 || continue
  want=$(entries bt709-$range.mkv v:0 color_range,color_space,color_transfer,color_primaries | tr '\n' ' ')
  got=$(entries bt709-$range.mp4 v:0 color_range,color_space,color_transfer,color_primaries | tr '\n' ' ')
  [ "$want" = "$got" ] || fail "bt709-$range: tags $got, not $want"
done

echo "== anamorphic, rotated and odd-sized pictures keep their shape"
make -f lavfi -i testsrc2=size=72x48:rate=25 -frames:v 10 -vf setsar=32/27 -c:v libx264 -pix_fmt yuv420p anamorphic.mkv
"${HUEVIDEO_RERUN[@]}" anamorphic.mkv anamorphic.mp4 2>anamorphic.log || fail "anamorphic: $(cat anamorphic.log)"
[ "$(entries anamorphic.mp4 v:0 width,height,sample_aspect_ratio | tr '\n' ' ')" = "72 48 32:27 " ] ||
  fail "anamorphic: $(entries anamorphic.mp4 v:0 width,height,sample_aspect_ratio | tr '\n' ' ')"
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v libx264 -pix_fmt yuv420p upright.mp4
make -i upright.mp4 -c copy -metadata:s:v:0 rotate=90 rotated.mp4
"${HUEVIDEO_RERUN[@]}" rotated.mp4 rotated-out.mp4 2>rotated.log || fail "rotated: $(cat rotated.log)"
want=$(probe -show_entries stream_side_data=rotation -of csv=p=0 rotated.mp4)
got=$(probe -show_entries stream_side_data=rotation -of csv=p=0 rotated-out.mp4)
[ -n "$want" ] && [ "$want" = "$got" ] || fail "rotated: rotation \"$got\", not \"$want\""
[ "$(entries rotated-out.mp4 v:0 width,height | tr '\n' ' ')" = "64 48 " ] || fail "rotated: the stored size changed"
make -f lavfi -i testsrc2=size=65x49:rate=25,format=rgb24 -frames:v 10 -c:v ffv1 -pix_fmt yuv420p odd.mkv
render_and_check odd odd.mkv odd.mp4 65x49 "0:0,0" 3 --keys "0:0,0" --crf 0
[ "$(entries odd.mp4 v:0 width,height | tr '\n' ' ')" = "65 49 " ] || fail "odd: $(entries odd.mp4 v:0 width,height | tr '\n' ' ')"

echo "== one frame; a trimmed clip places the filter's own keys on the frames it shows"
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 1 -c:v libx264 -crf 0 -pix_fmt yuv444p one.mkv
render_and_check one one.mkv one.mkv.mp4 64x48 "0:-10,-10" 1 --crf 0
make -f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 90 -g 300 -c:v libx264 -crf 0 -pix_fmt yuv444p untrimmed.mp4
make -ss 0.5 -i untrimmed.mp4 -c copy trimmed.mp4
packets=$(probe -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 trimmed.mp4)
shown=$(frames_of trimmed.mp4)
[ "$packets" -gt "$shown" ] || fail "trimmed: the fixture is not trimmed ($packets packets, $shown frames)"
render_and_check trimmed trimmed.mp4 trimmed-out.mkv 64x48 "0:-10,-10 $((shown - 1)):10,10" 0.6 --crf 0
[ "$(frames_of trimmed-out.mkv)" = "$shown" ] || fail "trimmed: $(frames_of trimmed-out.mkv) frames of $shown"

echo "== a named pipe: keys by frame or by time read it once; the filter's own keys say why they cannot"
# Nothing reads the clip ahead of the work where the keys need no length, so
# a pipe (which cannot be read twice) serves; the second reader of old would
# wait for ever on it, hence the time limit.
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 20 -c:v libx264 -crf 0 -pix_fmt yuv444p piped.mkv
to_raw piped.mkv piped-in.bgr
mkfifo piped.fifo
# KEYS given | KEYS the model takes (frame 19 is at 0.76 s)
while IFS='|' read -r given model; do
  cat piped.mkv >piped.fifo &
  feeder=$!
  status=0
  timeout 60 "$HUEVIDEO" piped.fifo piped-out.mkv --crf 0 --keys "$given" 2>piped.log || status=$?
  kill $feeder 2>/dev/null || true
  wait $feeder 2>/dev/null || true
  if [ $status != 0 ]; then fail "piped $given: status $status: $(cat piped.log)"; continue; fi
  [ "$(frames_of piped-out.mkv)" = 20 ] || fail "piped $given: $(frames_of piped-out.mkv) frames of 20"
  to_raw piped-out.mkv piped-out.bgr
  "$CHECK" --within 0.6 64x48 "$model" piped-in.bgr piped-out.bgr >/dev/null || fail "piped $given: pixels"
  rm -f piped-out.mkv
done <<'CASES'
0:0,0 19:60,20|0:0,0 19:60,20
0:0,0 0.76s:60,20|0:0,0 19:60,20
CASES
cat piped.mkv >piped.fifo &
feeder=$!
status=0
timeout 60 "$HUEVIDEO" piped.fifo piped-out.mkv --crf 0 2>piped.log || status=$?
kill $feeder 2>/dev/null || true
wait $feeder 2>/dev/null || true
[ $status = 1 ] && [ "$(grep -c . piped.log)" = 1 ] && grep -q "piped.fifo: demux: .*own keys.* a pipe" piped.log ||
  fail "piped, the filter's own keys: status $status: $(cat piped.log)"
[ ! -e piped-out.mkv ] || fail "piped, the filter's own keys: an output was left"

echo "== other containers: sound kept or re-encoded with a word; subtitles too"
make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i sine=duration=1 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac with-sound.mp4
printf '1\n00:00:00,000 --> 00:00:00,800\nhello\n' >words.srt
make -i with-sound.mp4 -i words.srt -map 0 -map 1 -c:v copy -c:a copy -c:s srt subtitled.mkv
# OUTPUT the codecs expected there (video audio subtitle), and whether a line says "re-encoded"
for row in "out.webm vp9 opus - yes" "out.ts h264 aac - no" "out.flv h264 aac - no" \
  "sub.mkv h264 aac subrip no" "sub.mp4 h264 aac mov_text yes"; do
  read -r output v a s told <<<"$row"
  input=with-sound.mp4
  [ "$s" = - ] || input=subtitled.mkv
  "${HUEVIDEO_RERUN[@]}" $input $output 2>$output.log || { fail "$output: $(cat $output.log)"; continue; }
  # (a .ts lists its streams again under its programme)
  got=$(probe -show_entries stream=codec_name -of csv=p=0 $output | awk 'NF && !seen[$0]++' | tr '\n' ' ')
  want="$v $a "
  [ "$s" = - ] || want="$want$s "
  [ "$got" = "$want" ] || fail "$output: streams $got, not $want"
  if grep -q 're-encoded' $output.log; then said=yes; else said=no; fi
  [ "$said" = "$told" ] || fail "$output: re-encoding told: $said: $(cat $output.log)"
done

echo "== pictures: alpha carried, EXIF orientation applied, at the key time given"
make -f lavfi -i "testsrc2=size=40x30,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*6'" -frames:v 1 alpha.png
"${HUEVIDEO_RERUN[@]}" alpha.png alpha-out.png --keys "0:0,0 10:90,50" --time 5 2>alpha.log || fail "alpha: $(cat alpha.log)"
[ "$(entries alpha-out.png v:0 pix_fmt)" = rgba ] || fail "alpha: $(entries alpha-out.png v:0 pix_fmt)"
to_raw alpha.png alpha-in.bgra bgra
to_raw alpha-out.png alpha-out.bgra bgra
"$CHECK" --bits 32 40x30 "0:45,25" alpha-in.bgra alpha-out.bgra >/dev/null || fail "alpha: pixels"
# The same half-way point by time: 0.5 s between keys at 0 and 1 s.
"${HUEVIDEO_RERUN[@]}" alpha.png alpha-timed.png --keys "0:0,0 1s:90,50" --time 00:00.500 2>alpha.log ||
  fail "alpha by time: $(cat alpha.log)"
to_raw alpha-timed.png alpha-timed.bgra bgra
"$CHECK" --bits 32 40x30 "0:45,25" alpha-in.bgra alpha-timed.bgra >/dev/null || fail "alpha by time: pixels"
make -f lavfi -i testsrc2=size=40x30 -frames:v 1 -q:v 2 upright.jpg
# An EXIF block with one entry, Orientation 6 (turned a quarter clockwise), after the JPEG's start.
{ head -c 2 upright.jpg
  printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
  tail -c +3 upright.jpg; } >turned.jpg
"${HUEVIDEO_RERUN[@]}" turned.jpg turned.png 2>turned.log || fail "turned: $(cat turned.log)"
[ "$(entries turned.png v:0 width,height | tr '\n' ' ')" = "30 40 " ] ||
  fail "turned: $(entries turned.png v:0 width,height | tr '\n' ' ') (not turned upright)"

echo "== RGB-coded input (FFV1 bgr0, libx264rgb): YUV output tagged with the matrix it is coded in, not GBR"
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v ffv1 -pix_fmt bgr0 rgb-ffv1.mkv
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v libx264rgb -qp 0 rgb-x264.mkv
for clip in rgb-ffv1 rgb-x264; do
  [ "$(entries $clip.mkv v:0 color_space)" = gbr ] || fail "$clip: the fixture is not tagged GBR"
  render_and_check $clip $clip.mkv $clip.mp4 64x48 "0:0,0 9:90,50" 1 --keys "0:0,0 9:90,50" --crf 0 || continue
  tags=$(entries $clip.mp4 v:0 pix_fmt,color_space | tr '\n' ' ')
  case "$tags" in yuv*" gbr "|gbr*) fail "$clip: $tags" ;; esac
done

echo "== --crf 0 is lossless at 10 bits too"
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v libx264 -qp 0 -pix_fmt yuv444p10le ten-bit.mkv
# (x264 at crf 0 comes 0.37 from the model on average here, at qp 0 under 0.005)
render_and_check ten-bit ten-bit.mkv ten-bit.mp4 64x48 "0:0,0 9:90,50" 0.02 --keys "0:0,0 9:90,50" --crf 0 &&
  { [ "$(entries ten-bit.mp4 v:0 pix_fmt)" = yuv444p10le ] || fail "ten-bit: $(entries ten-bit.mp4 v:0 pix_fmt)"; }

echo "== damaged and cut-short input: what can be read is written, the loss told, the status 3"
make -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -c:v libx264 -pix_fmt yuv420p -movflags +faststart whole.mp4
head -c $(($(stat -c %s whole.mp4) * 6 / 10)) whole.mp4 >cut-short.mp4
make -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -c:v libx264 -pix_fmt yuv420p whole.mkv
half=$(($(stat -c %s whole.mkv) / 2))
{ head -c $half whole.mkv; head -c 2048 /dev/zero | tr '\0' '\125'; tail -c +$((half + 2049)) whole.mkv; } >garbled.mkv
# (a transport stream finds its way again after the garbage: frames lost in the middle only)
make -i whole.mkv -c copy whole.ts
half=$(($(stat -c %s whole.ts) / 2))
{ head -c $half whole.ts; head -c 2048 /dev/zero | tr '\0' '\125'; tail -c +$((half + 2049)) whole.ts; } >garbled.ts
# CLIP|the damaged packets the line names after the length and the gaps
while IFS='|' read -r clip damage; do
  status=0
  "${HUEVIDEO_RERUN[@]}" $clip $clip-out.mkv 2>$clip.log || status=$?
  [ $status = 3 ] || fail "$clip: status $status: $(cat $clip.log)"
  times=$(probe -select_streams v -show_entries frame=best_effort_timestamp_time -of default=nw=1:nk=1 $clip 2>/dev/null | xargs)
  readable=$(wc -w <<<"$times")
  # the span ffmpeg reads: from the first frame's time to the last one's end (1/25 s)
  span=$(awk -v a="${times%% *}" -v b="${times##* }" 'BEGIN { printf "00:00:%06.3f", b + 0.04 - a }')
  # the frames of that span at 25 a second that ffmpeg does not read
  gaps=$(awk -v s="${span##*:}" -v n="$readable" 'BEGIN { printf "%d", s * 25 + 0.5 - n }')
  gap_words=
  [ "$gaps" = 0 ] || gap_words="; $gaps frame$([ "$gaps" = 1 ] || echo s) missing in gaps of its constant rate"
  want="huevideo: $clip: decode: damaged or cut short: $readable frames could be read, $span of the 00:00:03.000 it states (about 75 frames)$gap_words$damage; $clip-out.mkv holds only that"
  [ "$(cat $clip.log)" = "$want" ] || fail "$clip: \"$(cat $clip.log)\", not \"$want\""
  [ -f $clip-out.mkv ] && [ "$(frames_of $clip-out.mkv)" = "$readable" ] ||
    fail "$clip: $(frames_of $clip-out.mkv 2>&1) frames written of the $readable ffmpeg reads"
done <<'CASES'
cut-short.mp4|; 1 damaged packet
garbled.mkv|
garbled.ts|; 1 damaged packet
CASES
# Frames lost in the middle: a Matroska file of short clusters with garbage
# in one of them, past which the demuxer finds the next cluster. The span of
# the frames is whole; the gaps in the constant rate tell the loss, counted.
make -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -f lavfi -i sine=duration=3 -c:v libx264 -g 25 \
  -pix_fmt yuv420p -c:a aac -cluster_time_limit 500 clustered.mkv
at=$(($(stat -c %s clustered.mkv) * 6 / 10))
{ head -c $at clustered.mkv; head -c 2048 /dev/zero | tr '\0' '\125'; tail -c +$((at + 2049)) clustered.mkv; } >gapped.mkv
gapped_times=$(probe -select_streams v -show_entries frame=best_effort_timestamp_time -of default=nw=1:nk=1 gapped.mkv 2>/dev/null | xargs)
readable=$(wc -w <<<"$gapped_times")
# (the fixture: frames lost, but not the first or the last)
if [ "$readable" -lt 75 ] && [ "${gapped_times%% *}" = 0.023000 ] && [ "${gapped_times##* }" = 2.983000 ]; then
  status=0
  "${HUEVIDEO_RERUN[@]}" gapped.mkv gapped-out.mkv 2>gapped.log || status=$?
  stated=$(tags_of gapped.mkv v:0 DURATION | cut -c1-12)
  want="huevideo: gapped.mkv: decode: damaged or cut short: $readable frames could be read, 00:00:03.000 of the $stated it states (about $(awk -v d="${stated##*:}" 'BEGIN { printf "%d", d * 25 + 0.5 }') frames); $((75 - readable)) frames missing in gaps of its constant rate; gapped-out.mkv holds only that"
  [ $status = 3 ] && [ "$(cat gapped.log)" = "$want" ] || fail "gapped: status $status: \"$(cat gapped.log)\", not \"$want\""
  [ "$(frames_of gapped-out.mkv)" = "$readable" ] || fail "gapped: $(frames_of gapped-out.mkv) frames written of $readable"
else
  fail "gapped: the fixture loses no frames in the middle: $gapped_times"
fi
# A file cut before its index: nothing can be read, one line, nothing written.
head -c $(($(stat -c %s with-sound.mp4) / 2)) with-sound.mp4 >no-index.mp4
before=$(listing)
if "${HUEVIDEO_RERUN[@]}" no-index.mp4 no-index-out.mkv 2>no-index.log; then fail "no-index: accepted"; fi
[ "$(grep -c . no-index.log)" = 1 ] && grep -q 'no-index.mp4: demux' no-index.log || fail "no-index: $(cat no-index.log)"
[ "$(listing)" = "$before" ] || fail "no-index: left behind: $(listing | tr '\n' ' ')"

echo "== alpha in video: kept in a codec of the container that holds it, or a line says it is not"
ALPHA="testsrc2=size=64x48:rate=25,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*4'"
make -f lavfi -i "$ALPHA" -frames:v 10 -c:v qtrle -pix_fmt argb animation.mov
make -f lavfi -i "$ALPHA" -frames:v 10 -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le prores.mov
make -f lavfi -i "$ALPHA" -frames:v 10 -c:v libvpx-vp9 -pix_fmt yuva420p vp9-alpha.webm
make -f lavfi -i "$ALPHA" -frames:v 10 -plays 0 alpha.apng
AKEYS="0:0,0 9:90,50"
# INPUT OUTPUT codec and pixel format expected, mean allowed from the model (- exact; VP9 keeps
# alpha in 4:2:0 only: the shifted colours are subsampled again, 4 from the model here; alpha
# left out would be 20 and more)
while read -r input output want mean; do
  name="alpha ${input} -> ${output}"
  "${HUEVIDEO_RERUN[@]}" $input $output --crf 0 --keys "$AKEYS" 2>alpha-video.log || { fail "$name: $(cat alpha-video.log)"; continue; }
  got=$(entries $output v:0 codec_name,pix_fmt | tr '\n' ,)
  [ "$got" = "$want," ] || fail "$name: $got"
  in_codec=(); out_codec=()
  case $input in *.webm) in_codec=(-c:v libvpx-vp9) ;; esac
  case $output in *.webm) out_codec=(-c:v libvpx-vp9) ;; esac
  ffmpeg -nostdin -v error -y "${in_codec[@]}" -i $input $SW -f rawvideo -pix_fmt bgra alpha-in.bgra
  ffmpeg -nostdin -v error -y "${out_codec[@]}" -i $output $SW -f rawvideo -pix_fmt bgra alpha-out.bgra
  within=()
  [ "$mean" = - ] || within=(--within "$mean")
  "$CHECK" --bits 32 "${within[@]}" 64x48 "$AKEYS" alpha-in.bgra alpha-out.bgra >/dev/null || fail "$name: pixels"
done <<'CASES'
animation.mov animation.mkv ffv1,bgra -
prores.mov prores-out.mov qtrle,argb -
alpha.apng alpha-apng.mov qtrle,argb -
vp9-alpha.webm vp9-alpha.mkv ffv1,bgra -
vp9-alpha.webm vp9-alpha-out.webm vp9,yuv420p 6
CASES
[ "$(tags_of vp9-alpha-out.webm v:0 alpha_mode)" = 1 ] || fail "alpha webm: no alpha_mode tag"
"${HUEVIDEO_RERUN[@]}" prores.mov prores-lossy.mov 2>alpha-video.log || fail "alpha prores: $(cat alpha-video.log)"
[ "$(entries prores-lossy.mov v:0 codec_name,pix_fmt | tr '\n' ,)" = prores,yuva444p12le, ] ||
  fail "alpha prores: $(entries prores-lossy.mov v:0 codec_name,pix_fmt | tr '\n' ,)"
"${HUEVIDEO_RERUN[@]}" animation.mov animation.mp4 2>alpha-video.log || fail "alpha mp4: $(cat alpha-video.log)"
grep -q "animation.mp4: the video's alpha is left out" alpha-video.log || fail "alpha mp4: not told: $(cat alpha-video.log)"
# A GIF decodes to bgra whether or not a pixel is see-through: an opaque one is no alpha video.
make -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 5 opaque.gif
"${HUEVIDEO_RERUN[@]}" opaque.gif opaque.mkv 2>alpha-video.log || fail "opaque gif: $(cat alpha-video.log)"
[ "$(entries opaque.mkv v:0 codec_name)" = h264 ] || fail "opaque gif: $(entries opaque.mkv v:0 codec_name)"
if grep -q alpha alpha-video.log; then fail "opaque gif: $(cat alpha-video.log)"; fi
# Alpha first used after the frames read ahead of the work (250): kept all the same, and where
# the container cannot keep it the line comes at the end.
make -f lavfi -i "testsrc2=size=64x48:rate=25,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(gt(N,252),X*4,255)'" \
  -frames:v 260 -c:v qtrle -pix_fmt argb late-alpha.mov
LATE_KEYS="0:0,0 259:90,50"
"${HUEVIDEO_RERUN[@]}" late-alpha.mov late-alpha.mkv --crf 0 --keys "$LATE_KEYS" 2>alpha-video.log ||
  fail "late alpha: $(cat alpha-video.log)"
[ "$(entries late-alpha.mkv v:0 codec_name,pix_fmt | tr '\n' ,)" = ffv1,bgra, ] ||
  fail "late alpha: $(entries late-alpha.mkv v:0 codec_name,pix_fmt | tr '\n' ,)"
ffmpeg -nostdin -v error -y -i late-alpha.mov $SW -f rawvideo -pix_fmt bgra alpha-in.bgra
ffmpeg -nostdin -v error -y -i late-alpha.mkv $SW -f rawvideo -pix_fmt bgra alpha-out.bgra
"$CHECK" --bits 32 64x48 "$LATE_KEYS" alpha-in.bgra alpha-out.bgra >/dev/null || fail "late alpha: pixels"
"${HUEVIDEO_RERUN[@]}" late-alpha.mov late-alpha.mp4 --keys "$LATE_KEYS" 2>alpha-video.log ||
  fail "late alpha mp4: $(cat alpha-video.log)"
[ "$(grep -c "late-alpha.mp4: the video's alpha is left out" alpha-video.log)" = 1 ] ||
  fail "late alpha mp4: not told once: $(cat alpha-video.log)"

echo "== HDR10: mastering display and content light level kept"
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -c:v libx265 -pix_fmt yuv420p10le \
  -x265-params "log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50):max-cll=1000,400" \
  -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc hdr10.mkv
# Each value as a number, so that 34000/50000 and 17/25 are one.
side_values() {
  probe "$@" | awk -F= '/\// { split($2, q, "/"); printf "%s=%.5f ", $1, q[1] / q[2]; next }
    /max_content|max_average/ { printf "%s ", $0 }'
}
want=$(side_values -select_streams v -read_intervals %+#1 -show_frames -show_entries frame=side_data_list \
  -of default=nw=1 hdr10.mkv)
[ -n "$want" ] || fail "hdr10: the fixture has no HDR10 metadata"
for output in hdr10-out.mkv hdr10-out.mp4; do
  "${HUEVIDEO_RERUN[@]}" hdr10.mkv $output 2>hdr10.log || { fail "$output: $(cat hdr10.log)"; continue; }
  got=$(side_values -select_streams v -show_entries stream_side_data -of default=nw=1 $output)
  [ "$(tr ' ' '\n' <<<"$got" | sort | xargs)" = "$(tr ' ' '\n' <<<"$want" | sort | xargs)" ] ||
    fail "$output: \"$got\", not \"$want\""
  [ "$(entries $output v:0 color_transfer)" = smpte2084 ] || fail "$output: $(entries $output v:0 color_transfer)"
  # The bitstream's own messages too (ffmpeg 5.1 reads no H.264 mastering SEI, x264's settings message says them)
  sei=$(grep -a -o 'mastering-display=[^ ]* cll=[0-9,]*' $output | awk 'NR == 1') || true
  [ "$sei" = "mastering-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50) cll=1000,400" ] ||
    fail "$output: x264 was given \"$sei\""
done

echo "== interlaced: the field order kept, frames coded as fields, each field its colours"
make -f lavfi -i testsrc2=size=64x48:rate=50 -frames:v 20 -vf interlace=scan=tff -c:v libx264 -flags +ildct+ilme \
  -pix_fmt yuv420p interlaced.mkv
# Bottom field first, as MPEG-2 from a DV or PAL source often is.
make -f lavfi -i testsrc2=size=64x48:rate=50 -frames:v 20 -vf interlace=scan=bff -c:v mpeg2video -flags +ildct+ilme \
  -top 0 bff.mkv
[ "$(entries bff.mkv v:0 field_order)" = bb ] || fail "bff: the fixture is $(entries bff.mkv v:0 field_order)"
# INPUT OUTPUT the field order ffprobe should say (an MP4 or a TS holds none of its own: the
# bitstream's), the top field first in each frame (1) or not (0), x264's word for it in its
# settings in the bitstream
while read -r input output order top x264; do
  name="$input -> $output"
  "${HUEVIDEO_RERUN[@]}" $input $output 2>interlaced.log || { fail "$name: $(cat interlaced.log)"; continue; }
  # (a .ts lists its stream again under its programme)
  got=$(entries $output v:0 field_order | awk 'NR == 1')
  [ "$got" = "$order" ] || fail "$name: field order $got"
  fields=$(probe -select_streams v -show_entries frame=interlaced_frame,top_field_first -of csv=p=0 $output |
    awk -F, -v top=$top 'NF >= 2 && !($1 == 1 && $2 == top) { bad++ } NF >= 2 { n++ } END { print n + 0, bad + 0 }')
  [ "$fields" = "20 0" ] || fail "$name: (frames, not coded with the top field first $top) $fields"
  said=$(grep -a -o 'interlaced=[a-z0-9]*' $output | sort -u | xargs)
  [ "$said" = "interlaced=$x264" ] || fail "$name: x264 says $said"
done <<CASES
interlaced.mkv interlaced.mp4 tt 1 tff
interlaced.mkv interlaced-out.mkv $(entries interlaced.mkv v:0 field_order) 1 tff
interlaced.mkv interlaced.mov tt 1 tff
bff.mkv bff.mp4 bb 0 bff
bff.mkv bff.ts bb 0 bff
bff.mkv bff-out.mkv bb 0 bff
bff.mkv bff.mov bb 0 bff
CASES

# Fields of two colours in 4:2:0: each field's chroma rows are its own, in
# the conversions both ways (a frame converted whole comes 36 from the model
# here), and the frame rate is the input's, not one guessed from fields.
make -f lavfi -i "color=black:s=64x48:r=25,format=gbrp,geq=r='if(mod(Y\,2)\,40\,230)':g='if(mod(Y\,2)\,60\,30)':b='if(mod(Y\,2)\,220\,20)',scale=interl=1,format=yuv420p,setfield=tff" \
  -frames:v 4 -c:v libx264 -qp 0 -flags +ildct+ilme two-fields.mkv
if "${HUEVIDEO_RERUN[@]}" two-fields.mkv two-fields-out.mkv --keys "0:30,20" --crf 0 2>two-fields.log; then
  for clip in two-fields two-fields-out; do
    ffmpeg -nostdin -v error -y -i $clip.mkv -vf scale=interl=1 $SW -f rawvideo -pix_fmt bgr24 $clip.bgr
  done
  "$CHECK" --within 2 64x48 "0:30,20" two-fields.bgr two-fields-out.bgr >/dev/null || fail "two fields: pixels"
  [ "$(entries two-fields-out.mkv v:0 avg_frame_rate)" = 25/1 ] ||
    fail "two fields: frame rate $(entries two-fields-out.mkv v:0 avg_frame_rate)"
else
  fail "two fields: $(cat two-fields.log)"
fi

echo "== attachments and timecode: kept where the container can hold them, a true reason where not"
printf 'not really a font, but its bytes must come back\n' >font.ttf
make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -c:v libx264 -attach font.ttf \
  -metadata:s:t mimetype=application/x-truetype-font attached.mkv
"${HUEVIDEO_RERUN[@]}" attached.mkv attached-out.mkv 2>attached.log || fail "attached: $(cat attached.log)"
rm -f font-back.ttf
ffmpeg -nostdin -v quiet -dump_attachment:t:0 font-back.ttf -i attached-out.mkv || true
cmp -s font.ttf font-back.ttf || fail "attached: the attachment did not come back"
[ "$(tags_of attached-out.mkv t:0 filename,mimetype | tr '\n' ' ')" = "font.ttf application/x-truetype-font " ] ||
  fail "attached: tags $(tags_of attached-out.mkv t:0 filename,mimetype | tr '\n' ' ')"
"${HUEVIDEO_RERUN[@]}" attached.mkv attached.mp4 2>attached.log || fail "attached mp4: $(cat attached.log)"
grep -q 'stream 1 (attachment, ttf): left out, since a .mp4 file holds no attached files' attached.log ||
  fail "attached mp4: $(cat attached.log)"
make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -c:v libx264 -timecode 01:02:03:04 timecode.mov
for output in timecode-out.mov timecode.mp4; do
  "${HUEVIDEO_RERUN[@]}" timecode.mov $output 2>timecode.log || { fail "$output: $(cat timecode.log)"; continue; }
  [ "$(probe -show_entries stream=codec_tag_string:stream_tags=timecode -of csv=p=0 $output | grep -c '^tmcd,01:02:03:04$')" = 1 ] ||
    fail "$output: $(probe -show_entries stream=codec_tag_string:stream_tags=timecode -of csv=p=0 $output | tr '\n' ' ')"
  [ -z "$(awk '!/^huevideo: wrote /' timecode.log)" ] || fail "$output: $(cat timecode.log)"
done
"${HUEVIDEO_RERUN[@]}" timecode.mov timecode.mkv 2>timecode.log || fail "timecode mkv: $(cat timecode.log)"
[ "$(tags_of timecode.mkv v:0 timecode)" = 01:02:03:04 ] || fail "timecode mkv: no timecode tag"
grep -q 'stream 1 (data, tmcd): its timecode 01:02:03:04 kept as the video.s timecode tag, since a .mkv file has no timecode track' \
  timecode.log || fail "timecode mkv: $(cat timecode.log)"

echo "== AC-3 5.1(side) into WebM: Opus in a layout it takes"
make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i "sine=duration=1,aformat=channel_layouts=5.1(side)" \
  -c:v libx264 -c:a ac3 side51.mkv
"${HUEVIDEO_RERUN[@]}" side51.mkv side51.webm 2>side51.log || fail "side51: $(cat side51.log)"
[ "$(entries side51.webm a:0 codec_name,channels,channel_layout | tr '\n' ' ')" = "opus 6 5.1 " ] ||
  fail "side51: $(entries side51.webm a:0 codec_name,channels,channel_layout | tr '\n' ' ')"
grep -q 're-encoded as libopus (5.1(side) as 5.1)' side51.log || fail "side51: $(cat side51.log)"

echo "== GIF: each frame on a palette of its own colours; loop counts kept"
make -f lavfi -i testsrc2=size=64x48:rate=25,format=rgb24 -frames:v 10 -c:v ffv1 few-colours.mkv
make -f lavfi -i gradients=size=96x64:rate=25:nb_colors=4:seed=3,format=rgb24 -frames:v 5 -c:v ffv1 many-colours.mkv
# (under 256 colours a frame: exact; some 800: 0.36 on one machine and 0.55 on
# another, where a fixed palette, dithered, comes 14: the palette and its
# dithering follow every rounding before them)
render_and_check few-colours few-colours.mkv few-colours.gif 64x48 "0:0,0 9:90,50" 0.01 --keys "0:0,0 9:90,50" &&
  "$CHECK" 64x48 "0:0,0 9:90,50" few-colours-in.bgr few-colours-out.bgr >/dev/null || fail "few-colours: not exact"
render_and_check many-colours many-colours.mkv many-colours.gif 96x64 "0:0,0 4:90,50" 1 --keys "0:0,0 4:90,50"
[ "$(probe -select_streams v -show_entries frame=best_effort_timestamp_time -of csv=p=0 few-colours.gif | xargs)" = \
  "0.000000 0.040000 0.080000 0.120000 0.160000 0.200000 0.240000 0.280000 0.320000 0.360000" ] ||
  fail "few-colours: frame times $(probe -select_streams v -show_entries frame=best_effort_timestamp_time -of csv=p=0 few-colours.gif | xargs)"
# Alpha becomes the transparent colour: pixels under half opaque, and only they.
"${HUEVIDEO_RERUN[@]}" alpha.apng see-through.gif 2>gif-alpha.log || fail "gif alpha: $(cat gif-alpha.log)"
grep -q "alpha becomes GIF's transparent colour" gif-alpha.log || fail "gif alpha: not told: $(cat gif-alpha.log)"
ffmpeg -nostdin -v error -y -i see-through.gif -f rawvideo -pix_fmt bgra gif-alpha-out.bgra
ffmpeg -nostdin -v error -y -i alpha.apng -f rawvideo -pix_fmt bgra gif-alpha-in.bgra
alpha_counts() { od -An -tu1 -v "$1" | awk '{ for (i = 1; i <= NF; i++) if (++n % 4 == 0) { if ($i < 128) low++; else high++ } }
  END { print low + 0, high + 0 }'; }
[ "$(alpha_counts gif-alpha-out.bgra)" = "$(alpha_counts gif-alpha-in.bgra)" ] ||
  fail "gif alpha: (clear, shown) $(alpha_counts gif-alpha-out.bgra), not $(alpha_counts gif-alpha-in.bgra)"
od -An -tu1 -v gif-alpha-out.bgra | awk '{ for (i = 1; i <= NF; i++) if (++n % 4 == 0 && $i != 0 && $i != 255) bad++ }
  END { exit bad > 0 }' || fail "gif alpha: alpha other than clear or shown"
# acTL's plays (0: forever), GIF's NETSCAPE2.0 repeats, read from the files' own bytes
apng_plays() { od -An -tu1 -v "$1" | tr -s ' \n' ' ' | awk '{ for (i = 1; i <= NF - 11; i++)
  if ($i == 97 && $(i+1) == 99 && $(i+2) == 84 && $(i+3) == 76) { print $(i+8) * 16777216 + $(i+9) * 65536 + $(i+10) * 256 + $(i+11); exit } }'; }
gif_repeats() { od -An -tu1 -v "$1" | tr -s ' \n' ' ' | awk '{ for (i = 1; i <= NF - 14; i++)
  if ($i == 78 && $(i+1) == 69 && $(i+2) == 84 && $(i+3) == 83 && $(i+4) == 67 && $(i+5) == 65) { print $(i+13) + $(i+14) * 256; exit } }'; }
for plays in 0 3; do
  make -f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 4 -plays $plays plays-$plays.apng
  "${HUEVIDEO_RERUN[@]}" plays-$plays.apng plays-$plays-out.apng 2>plays.log || fail "apng plays $plays: $(cat plays.log)"
  [ "$(apng_plays plays-$plays-out.apng)" = $plays ] || fail "apng plays $plays: $(apng_plays plays-$plays-out.apng)"
  "${HUEVIDEO_RERUN[@]}" plays-$plays.apng plays-$plays.gif 2>plays.log || fail "apng to gif $plays: $(cat plays.log)"
  [ "$(gif_repeats plays-$plays.gif)" = $((plays == 0 ? 0 : plays - 1)) ] || fail "apng to gif $plays: $(gif_repeats plays-$plays.gif)"
done

echo "== names outside ASCII, and two jobs at once"
cp one.mkv "影片 é.mkv"
"${HUEVIDEO_RERUN[@]}" "影片 é.mkv" "résumé ビデオ.mp4" 2>names.log && [ -s "résumé ビデオ.mp4" ] || fail "names: $(cat names.log)"
"$HUEVIDEO" short-sound.mkv both-1.mp4 2>both-1.log &
first=$!
"${HUEVIDEO_RERUN[@]}" long-sound.mkv both-2.mp4 2>both-2.log || fail "two at once, the second: $(cat both-2.log)"
wait $first || fail "two at once, the first: $(cat both-1.log)"

echo "== an existing output: replaced only with -y or a yes on the terminal; swapped names destroy nothing"
cp one.mkv.mp4 existing.mp4 && chmod 600 existing.mp4
sum_of() { md5sum <"$1"; }
kept=$(sum_of existing.mp4)
# OPTIONS STATUS the words of the one line (no terminal: standard input is /dev/null)
while IFS='|' read -r options status words; do
  got=0
  # shellcheck disable=SC2086
  "${HUEVIDEO_RERUN[@]}" $options one.mkv existing.mp4 </dev/null 2>existing.log || got=$?
  [ "$got" = "$status" ] || fail "existing [$options]: status $got, not $status: $(cat existing.log)"
  [ "$(grep -c . existing.log)" = 1 ] || fail "existing [$options]: not one line: $(cat existing.log)"
  grep -q -- "$words" existing.log || fail "existing [$options]: \"$(cat existing.log)\" lacks \"$words\""
  [ "$(sum_of existing.mp4)" = "$kept" ] || fail "existing [$options]: the file was changed"
done <<'CASES'
|1|existing.mp4: output: exists; give -y to replace it
-n|1|existing.mp4: output: exists; not replaced (-n)
-q|1|existing.mp4: output: exists; give -y to replace it
CASES
# Swapped: the clip named as the output is kept.
cp one.mkv swapped-clip.mkv
kept_clip=$(sum_of swapped-clip.mkv)
if "${HUEVIDEO_RERUN[@]}" existing.mp4 swapped-clip.mkv </dev/null 2>swapped.log; then fail "swapped: accepted"; fi
[ "$(sum_of swapped-clip.mkv)" = "$kept_clip" ] || fail "swapped: the clip was overwritten"
# On a terminal (script gives the job one): asked once, "n" keeps, "y" replaces.
if command -v script >/dev/null; then
  printf 'n\n' | script -qec "'$HUEVIDEO' one.mkv existing.mp4" /dev/null >asked-no.log 2>&1 || true
  grep -q 'existing.mp4 exists. Replace it? \[y/N\]' asked-no.log || fail "terminal: not asked: $(cat asked-no.log)"
  [ "$(sum_of existing.mp4)" = "$kept" ] || fail "terminal: replaced after \"n\""
  printf 'y\n' | script -qec "'$HUEVIDEO' one.mkv existing.mp4" /dev/null >asked-yes.log 2>&1 ||
    fail "terminal: \"y\" failed: $(cat asked-yes.log)"
  [ "$(sum_of existing.mp4)" != "$kept" ] || fail "terminal: not replaced after \"y\""
  cp one.mkv.mp4 existing.mp4
else
  fail "terminal: no script(1) to give the job a terminal"
fi
# One that another program makes while the job runs is kept too; with -y it is replaced.
for options in "" -y; do
  rm -f appeared.mp4
  "$HUEVIDEO" $options one.mkv appeared.mp4 </dev/null 2>appeared.log &
  job=$!
  for _ in $(seq 500); do compgen -G ".appeared.mp4.part*" >/dev/null && break; sleep 0.01; done
  kill -STOP $job
  echo theirs >appeared.mp4
  kill -CONT $job
  got=0
  wait $job || got=$?
  if [ -z "$options" ]; then
    [ "$got" = 1 ] && [ "$(cat appeared.mp4)" = theirs ] && [ "$(grep -c . appeared.log)" = 1 ] &&
      grep -q 'appeared.mp4: output: appeared while the job ran; kept, give -y to replace it' appeared.log ||
      fail "appeared: status $got, $(head -c 20 appeared.mp4 | tr -cd '[:print:]'): $(cat appeared.log)"
  else
    [ "$got" = 0 ] && [ "$(frames_of appeared.mp4)" = 1 ] || fail "appeared -y: status $got: $(cat appeared.log)"
  fi
  [ -z "$(compgen -G ".appeared.mp4.part*")" ] || fail "appeared [$options]: a temporary is left"
done
"${HUEVIDEO_RERUN[@]}" -y -q one.mkv existing.mp4 2>replaced.log || fail "-y: $(cat replaced.log)"
[ ! -s replaced.log ] || fail "-y -q: said $(cat replaced.log)"
[ "$(frames_of existing.mp4)" = 1 ] || fail "-y: $(frames_of existing.mp4) frames"

echo "== names that look like protocols or patterns are the files they name"
cp one.mkv "12:30.mkv"
"${HUEVIDEO_RERUN[@]}" "12:30.mkv" "take:2.mp4" 2>colon.log && [ "$(frames_of "file:take:2.mp4")" = 1 ] ||
  fail "colons: $(cat colon.log)"
make -f lavfi -i testsrc2=size=40x30 -frames:v 1 -update 1 "file:shot%03d.png"
[ -s "shot%03d.png" ] || fail "patterns: the fixture shot%03d.png was not made"
"${HUEVIDEO_RERUN[@]}" "shot%03d.png" "out%d.png" --keys "0:90,0" 2>pattern.log && [ -s "out%d.png" ] ||
  fail "patterns: $(cat pattern.log)"
[ ! -e out1.png ] || fail "patterns: out%d.png was written as out1.png"

echo "== keys by time: seconds and timestamps follow the clip's frame times; past the end said once"
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 40 -c:v libx264 -crf 0 -pix_fmt yuv444p timed.mkv
# At 25 fps 1.2 s is frame 30: the same frames as the keys by frame.
render_and_check seconds timed.mkv seconds.mkv 64x48 "0:0,0 30:60,20" 1 --keys "0:0,0 1.2:60,20" --crf 0
render_and_check stamps timed.mkv stamps.mkv 64x48 "0:0,0 30:60,20 35:-40,10" 1 \
  --keys "00:00:00.000:0,0 00:00:01.200:60,20 35:-40,10" --crf 0
# A variable frame rate (30 fps for a second, then 10): keys by time follow
# the frames' times, as the frei0r plug-in does in ffmpeg. Frame 30 is at
# 1.0 s, half way to 2.0 s but three quarters of the way to frame 40.
if [ -n "$RELEASE" ] && [ -f "$PLUGIN_DIR/huesatkeys.so" ]; then
  make -f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 50 -vf "setpts='if(lt(N,30),N/30,1+(N-30)/10)/TB'" \
    -fps_mode passthrough -c:v libx264 -crf 0 -pix_fmt yuv444p vfr-lossless.mkv
  FREI0R_PATH="$PLUGIN_DIR" make -i vfr-lossless.mkv -fps_mode passthrough \
    -vf "frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|0\:0,0 2.0\:120,60|y'" \
    -c:v libx264 -crf 0 -pix_fmt yuv444p vfr-frei0r.mkv
  psnr_of() {
    ffmpeg -nostdin -i "$1" -i "$2" -lavfi "[0]format=rgb24[a];[1]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
      sed -n 's/.*PSNR.* average:\([^ ]*\).*/\1/p'
  }
  "${HUEVIDEO_RERUN[@]}" -q vfr-lossless.mkv vfr-seconds.mkv --keys "0:0,0 2.0:120,60" --crf 0 || fail "vfr seconds"
  "${HUEVIDEO_RERUN[@]}" -q vfr-lossless.mkv vfr-frames.mkv --keys "0:0,0 40:120,60" --crf 0 || fail "vfr frames"
  [ "$(psnr_of vfr-seconds.mkv vfr-frei0r.mkv)" = inf ] ||
    fail "vfr seconds: not the frei0r plug-in's frames (PSNR $(psnr_of vfr-seconds.mkv vfr-frei0r.mkv))"
  # and the comparison tells the two apart
  [ "$(psnr_of vfr-frames.mkv vfr-frei0r.mkv)" != inf ] || fail "vfr: keys by frame gave the frames by time"
else
  fail "vfr: $PLUGIN_DIR/huesatkeys.so is missing: build the release tree (tools/build.sh)"
fi
"${HUEVIDEO_RERUN[@]}" timed.mkv past.mkv --keys "0:0,0 1.2:60,20 2s:0,0 90:10,10" 2>past.log || fail "past: $(cat past.log)"
[ "$(grep -c 'past the clip' past.log)" = 1 ] || fail "past: $(cat past.log)"
grep -q 'timed.mkv: 2 keys, "2s:0,0" to "90:10,10", lie past the clip.s last frame (frame 39, at 1.56 s)' past.log ||
  fail "past: $(cat past.log)"

echo "== a key list longer than a Windows command line"
long_keys=$(seq 0 3999 | awk '{ printf "%d:%d,%d ", $1, ($1 % 50) - 25, ($1 % 20) - 10 }')
[ "${#long_keys}" -gt 32767 ] || fail "long keys: the fixture is only ${#long_keys} characters"
render_and_check long-keys timed.mkv long-keys.mkv 64x48 "$long_keys" 1 --keys "$long_keys" --crf 0 -q
compgen -G "${TMPDIR:-/tmp}/huevideo-keys-*" >/dev/null && fail "long keys: a key list file left behind"

echo "== the command line: one line and a pointer to --help; --time only for pictures"
# WORDS|STATUS|the first line
while IFS='|' read -r words status first; do
  got=0
  # shellcheck disable=SC2086
  "${HUEVIDEO_RERUN[@]}" $words 2>words.log >/dev/null || got=$?
  [ "$got" = "$status" ] || fail "[$words]: status $got, not $status: $(cat words.log)"
  [ "$(head -n 1 words.log)" = "$first" ] || fail "[$words]: \"$(head -n 1 words.log)\", not \"$first\""
  [ "$(sed -n 2p words.log)" = "Try 'huevideo --help' for more information." ] || fail "[$words]: $(cat words.log)"
  [ "$(wc -l <words.log)" = 2 ] || fail "[$words]: not two lines: $(cat words.log)"
done <<'CASES'
|2|huevideo: give an INPUT and an OUTPUT
--frobnicate one.mkv x.mp4|2|huevideo: unknown option "--frobnicate"
--crf=99 one.mkv x.mp4|2|huevideo: --crf: "99" is not a whole number from 0 to 51
one.mkv x.mp4 --time 5|2|huevideo: --time: is for a picture output; the frames of a video each take their own time from the clip
alpha.png x.png --crf 5|2|huevideo: --crf: is for a video output; a picture is written at its kind's own quality
one.mkv -|2|huevideo: give the kind of standard output with -f (such as -f matroska or -f png)
-f mkv one.mkv x.mkv|2|huevideo: -f: is for standard output (-); a file's name says its kind
CASES
[ ! -e x.mp4 ] && [ ! -e x.png ] || fail "a refused command line wrote x.mp4 or x.png"
"$HUEVIDEO" --version | grep -q '^huevideo ' || fail "--version: $("$HUEVIDEO" --version)"
"${HUEVIDEO_RERUN[@]}" --help | grep -q -- '-y ' || fail "--help lists no -y"
cp one.mkv ./-dash.mkv
"${HUEVIDEO_RERUN[@]}" -q -- -dash.mkv -dash.mp4 2>dash.log && [ -s ./-dash.mp4 ] || fail "--: $(cat dash.log)"

echo "== standard input and output (-), whatever the container; nothing written out by a failed job"
"${HUEVIDEO_RERUN[@]}" - from-pipe.mp4 <with-sound.mp4 2>stdin.log || fail "stdin: $(cat stdin.log)"
[ "$(frames_of from-pipe.mp4)" = "$(frames_of with-sound.mp4)" ] || fail "stdin: $(frames_of from-pipe.mp4) frames"
[ "$(entries from-pipe.mp4 a:0 codec_name)" = aac ] || fail "stdin: the sound was lost"
for kind in matroska mp4 nut; do
  "${HUEVIDEO_RERUN[@]}" with-sound.mp4 -f $kind - 2>stdout.log | cat >to-pipe.$kind || fail "stdout $kind: $(cat stdout.log)"
  [ "$(frames_of to-pipe.$kind)" = "$(frames_of with-sound.mp4)" ] || fail "stdout $kind: $(frames_of to-pipe.$kind) frames"
done
"${HUEVIDEO_RERUN[@]}" alpha.png --format=png - 2>stdout.log | cat >to-pipe.png || fail "stdout png: $(cat stdout.log)"
[ "$(entries to-pipe.png v:0 pix_fmt)" = rgba ] || fail "stdout png: $(entries to-pipe.png v:0 pix_fmt)"
if "${HUEVIDEO_RERUN[@]}" garbage.mp4 -f matroska - 2>stdout.log | cat >failed.mkv; then fail "stdout: garbage accepted"; fi
[ ! -s failed.mkv ] || fail "stdout: a failed job wrote $(wc -c <failed.mkv) bytes"
grep -q '^huevideo: garbage.mp4: demux' stdout.log || fail "stdout: $(cat stdout.log)"
if echo "not a video" | "${HUEVIDEO_RERUN[@]}" - x.mp4 2>stdin.log; then fail "stdin: garbage accepted"; fi
grep -q '^huevideo: -: demux' stdin.log || fail "stdin: named $(cat stdin.log)"
compgen -G "${TMPDIR:-/tmp}/huevideo-??????" >/dev/null && fail "stdin/stdout: a private folder left behind"

echo "== the progress bar fits a narrow terminal"
make -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 90 -c:v libx264 -preset ultrafast bar.mkv
if command -v script >/dev/null; then
  script -qec "stty cols 36; '$HUEVIDEO' bar.mkv bar.mp4" /dev/null </dev/null >bar.log 2>&1 || fail "bar: $(cat bar.log)"
  # each redraw starts with a carriage return and ends by clearing the line
  tr '\r' '\n' <bar.log | sed 's/\x1b\[K//g' | grep '%' >bar.lines || true
  [ -s bar.lines ] || fail "bar: no progress drawn: $(cat bar.log)"
  awk 'length($0) > 35 { bad++ } END { exit bad > 0 }' bar.lines || fail "bar: wider than 35: $(awk 'length($0) > 35' bar.lines | head -n 2)"
  grep -q '100%' bar.lines || fail "bar: never at 100%: $(tail -n 2 bar.lines)"
fi

echo "== refusals: one line naming the input or output and the stage; nothing written"
make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 0 -c:v libx264 empty.mkv 2>/dev/null ||
  make -f lavfi -i sine=duration=1 -c:a aac empty.mkv
touch readonly.mp4 && chmod a-w readonly.mp4
mkdir -p folder.mp4
echo "not a video" >garbage.mp4
# INPUT OUTPUT the words the one line must hold
while IFS='|' read -r input output words; do
  before=$(listing)
  if "${HUEVIDEO_RERUN[@]}" "$input" "$output" 2>refused.log; then fail "$input -> $output: accepted"; continue; fi
  [ "$(grep -c . refused.log)" = 1 ] || fail "$input -> $output: not one line: $(cat refused.log)"
  grep -q -- "$words" refused.log || fail "$input -> $output: \"$(cat refused.log)\" lacks \"$words\""
  [ "$(listing)" = "$before" ] || fail "$input -> $output: left behind or changed: $(listing | tr '\n' ' ')"
done <<'CASES'
empty.mkv|empty-out.mp4|empty.mkv: d
garbage.mp4|garbage-out.mp4|garbage.mp4: demux
one.mkv|no-such-folder/out.mp4|no-such-folder/out.mp4: output: its folder
one.mkv|folder.mp4|folder.mp4: output: is a folder
one.mkv|readonly.mp4|readonly.mp4: output: exists and is read-only
no-such.mkv|x.mp4|no-such.mkv: demux
CASES
[ -s readonly.mp4 ] && fail "readonly: written"

echo "== Ctrl-C: the job ends nonzero, says so, and leaves nothing"
make -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 600 -c:v libx264 -preset ultrafast long.mkv
before=$(listing)
"$HUEVIDEO" long.mkv long-out.mp4 2>interrupted.log &
job=$!
for _ in $(seq 100); do
  # a glob, not ls | grep -q: under pipefail, ls killed by grep's early exit
  # would read as "not there yet"
  compgen -G '.long-out.mp4.part*' >/dev/null && break
  sleep 0.1
done
sleep 0.5
kill -INT $job
status=0
wait $job || status=$?
[ "$status" -ne 0 ] || fail "Ctrl-C: exit status 0"
grep -q 'interrupted by SIGINT' interrupted.log || fail "Ctrl-C: $(cat interrupted.log)"
[ "$(listing)" = "$before" ] || fail "Ctrl-C: left behind: $(listing | tr '\n' ' ')"

[ $failures = 0 ] || { echo "media_cases: $failures failures" >&2; exit 1; }
echo "media_cases: every case as expected"
