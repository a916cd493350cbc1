#!/bin/bash
# huevideo on media made here by ffmpeg's sources, one CTest case a row of
# media_cases.table: what each kind of clip keeps (sound longer or shorter
# than the picture, variable frame rate, colour tags and range, aspect ratio,
# rotation, odd sizes, one frame, a trimmed clip, subtitles, other
# containers, RGB-coded and 10-bit input, alpha in video, HDR10 metadata,
# fields, attachments and timecode, 5.1 sound, GIF palettes and loop
# counts), pictures with alpha and EXIF orientation, damaged input (what can
# be read written, the loss told), and the refusals (no frames, outputs that
# cannot be written, Ctrl-C) that must leave nothing behind. Pixels are held
# against the native pixel model.
#
#   media_cases.sh fixtures WIN32_BUILD NATIVE_BUILD RELEASE_BUILD
#       makes the clips several cases share, once a run (CTest's
#       media.fixtures, which every media case requires), each fixture_*
#       function below at the same time as the others
#   media_cases.sh CASE WIN32_BUILD NATIVE_BUILD RELEASE_BUILD
#       runs the case of that name in a folder of its own
# (the release tree's frei0r plug-in is the one ffmpeg loads)
#
# Adding a case: a row "NAME | FIXTURES | FUNCTION | ARGUMENT | ..." in
# media_cases.table, and a function case_FUNCTION here unless one already
# serves (it gets the row's arguments, runs in an empty folder holding the
# FIXTURES, and reports through fail; see tests/support/checks.sh). A clip
# that only that case uses it makes itself; one that several share is a
# fixture_* function. Configure again (tools/build.sh) and run it alone:
#   ctest --test-dir build/win32 -R '^media\.NAME$' --output-on-failure
set -eEuo pipefail
# A command that stops the script under -e says which one it was, inside a
# function too.
trap 'echo "media_cases: stopped at line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../../support/checks.sh"
. "$HERE/../../support/case_table.sh"
. "$HERE/../../support/prefix_copy.sh"
CASE=$1
WIN32=$(cd "$2" && pwd)
NATIVE=$(cd "$3" && pwd)
RELEASE=${4:+$(cd "$4" && pwd)}
TABLE="$HERE/media_cases.table"
PLUGIN_DIR="$RELEASE/frei0r"
HUEVIDEO="$NATIVE/bin/huevideo"
CHECK="$NATIVE/bin/e2e_native_reference"
for tool in "$HUEVIDEO" "$CHECK"; do
  [ -x "$tool" ] || { echo "media_cases: $tool is missing: build the native tree first" >&2; exit 1; }
done
# A case whose Wine server went away under it runs once more, as the Wine
# test cases do; the cases read no standard input but the ones given "-".
HUEVIDEO_RERUN=("$HERE/../../support/rerun_on_lost_server.sh" "$HUEVIDEO")
FIXTURES="$WIN32/e2e/media/fixtures"
export VFHOST_BUILD="$WIN32"

make() { ffmpeg -nostdin -v error -y "$@"; }
probe() { ffprobe -v error "$@"; }
# FILE STREAM ENTRIES: one value per line.
entries() { probe -select_streams "$2" -show_entries "stream=$3" -of default=nw=1:nk=1 "$1"; }
# FILE STREAM TAGS: one tag's value a line.
tags_of() { probe -select_streams "$2" -show_entries "stream_tags=$3" -of default=nw=1:nk=1 "$1"; }
frames_of() { probe -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
SW="-sws_flags bicubic+accurate_rnd+full_chroma_int+full_chroma_inp"
to_raw() { ffmpeg -nostdin -v error -y -i "$1" $SW -f rawvideo -pix_fmt "${3:-bgr24}" "$2"; }
# SITING FORMAT: the filter that reads untagged BT.601 limited-range frames
# as huevideo does (zimg, chroma at SITING by Lanczos of 3 lobes, each value
# rounded once) into planar RGB FORMAT.
zimg_reading() {
  echo "zscale=matrixin=170m:rangein=limited:chromalin=$1:filter=lanczos:param_a=3:dither=none:matrix=gbr:range=full,format=$2"
}
# NAME INPUT OUTPUT SIZE KEYS-EXPECTED MEAN [huevideo args]: rendered, and within MEAN of the model.
render_and_check() {
  local name=$1 input=$2 output=$3 size=$4 expect=$5 mean=$6
  shift 6
  if ! "${HUEVIDEO_RERUN[@]}" "$input" "$output" "$@" 2>"$name.log"; then fail "$name: $(cat "$name.log")"; return 1; fi
  to_raw "$input" "$name-in.bgr"
  to_raw "$output" "$name-out.bgr"
  echo "compared: $output with the model of $input at keys \"$(cut -c1-60 <<<"$expect")\", mean within $mean"
  "$CHECK" --within "$mean" "$size" "$expect" "$name-in.bgr" "$name-out.bgr" >/dev/null || fail "$name: pixels"
}
# ls of the folder, to show that a refusal leaves nothing behind.
listing() { ls -A | { grep -v '\.log$' || true; } | sort; }
sum_of() { md5sum <"$1"; }
# The private folders and key list files huevideo makes in TMPDIR. Other
# jobs on the machine make theirs in /tmp at any moment, so a case that
# shows none is left behind has a TMPDIR of its own; and since Wine's
# server keeps its folder in TMPDIR too (a server of its own, which may not
# share the tree's prefix with the tree's server), a copy of the prefix
# too (tests/support/prefix_copy.sh), both removed at the case's end.
own_temporaries() {
  # (short, for the server's socket below it: a path of a socket holds 107 bytes)
  TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/media.XXXXXX")
  export TMPDIR HUE_WINE_PREFIX="$WORK.prefix"
  rm -rf "$HUE_WINE_PREFIX"
  copy_prefix "$WIN32/wineprefix" "$HUE_WINE_PREFIX" || { fail "the prefix could not be copied"; return 1; }
  # The prefix goes once nothing of it runs: after the server's end, a
  # Wine process of the job's still starting (the desktop keeper, which
  # would start a server of its own and write its files in the prefix) is
  # ended too, through signal_own.py, and the server waited for.
  trap 'WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -k 2>/dev/null || true
    "$HERE/../../support/signal_own.py" KILL "env:WINEPREFIX=$HUE_WINE_PREFIX" --wait 10 >/dev/null || true
    WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -w 2>/dev/null || echo "the prefix'"'"'s server did not end within 30 s"
    rm -rf "$TMPDIR" "$HUE_WINE_PREFIX" ||
      { echo "left in the prefix as it was removed: $(find "$HUE_WINE_PREFIX" 2>/dev/null | head -5 | xargs)"; false; }' EXIT
}
temporaries_left() { # WHAT: what would be left
  local left
  left=$(compgen -G "$TMPDIR/huevideo-*" || true)
  echo "compared: huevideo's temporaries in $TMPDIR after the job: \"$left\""
  [ -z "$left" ] || fail "$1 left behind: $left"
}

KEYS="0:0,0 29:60,20"

# ---- The clips several cases share (media.fixtures makes them once a run)

fixture_sound() {
  make -f lavfi -i testsrc2=size=64x48:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=1.13 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac short-sound.mkv
  make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=2 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac long-sound.mkv
}
fixture_vfr() {
  make -f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 50 \
    -vf "setpts='if(lt(N,30),N/30,1+(N-30)/10)/TB'" -fps_mode passthrough -c:v libx264 -pix_fmt yuv420p vfr.mkv
}
fixture_one() { make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 1 -c:v libx264 -crf 0 -pix_fmt yuv444p one.mkv; }
fixture_piped() {
  make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 20 -c:v libx264 -crf 0 -pix_fmt yuv444p piped.mkv
}
fixture_with_sound() {
  make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i sine=duration=1 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac with-sound.mp4
  printf '1\n00:00:00,000 --> 00:00:00,800\nhello\n' >words.srt
  make -i with-sound.mp4 -i words.srt -map 0 -map 1 -c:v copy -c:a copy -c:s srt subtitled.mkv
}
fixture_alpha_png() {
  make -f lavfi -i "testsrc2=size=40x30,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*6'" -frames:v 1 alpha.png
}
fixture_alpha_video() {
  local alpha="testsrc2=size=64x48:rate=25,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*4'"
  make -f lavfi -i "$alpha" -frames:v 10 -c:v qtrle -pix_fmt argb animation.mov
  make -f lavfi -i "$alpha" -frames:v 10 -c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le prores.mov
  make -f lavfi -i "$alpha" -frames:v 10 -c:v libvpx-vp9 -pix_fmt yuva420p vp9-alpha.webm
  make -f lavfi -i "$alpha" -frames:v 10 -plays 0 alpha.apng
}
# Alpha first used after the frames read ahead of the work (250).
fixture_late_alpha() {
  make -f lavfi -i "testsrc2=size=64x48:rate=25,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(gt(N,252),X*4,255)'" \
    -frames:v 260 -c:v qtrle -pix_fmt argb late-alpha.mov
}
fixture_hdr10() {
  make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -c:v libx265 -pix_fmt yuv420p10le \
    -x265-params "log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50):max-cll=1000,400" \
    -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc hdr10.mkv
}
fixture_interlaced() {
  make -f lavfi -i testsrc2=size=64x48:rate=50 -frames:v 20 -vf interlace=scan=tff -c:v libx264 -flags +ildct+ilme \
    -pix_fmt yuv420p interlaced.mkv
  # Bottom field first, as MPEG-2 from a DV or PAL source often is.
  make -f lavfi -i testsrc2=size=64x48:rate=50 -frames:v 20 -vf interlace=scan=bff -c:v mpeg2video -flags +ildct+ilme \
    -top 0 bff.mkv
  [ "$(entries bff.mkv v:0 field_order)" = bb ] || { echo "bff: the fixture is $(entries bff.mkv v:0 field_order)"; return 1; }
}
fixture_attached() {
  printf 'not really a font, but its bytes must come back\n' >font.ttf
  make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -c:v libx264 -attach font.ttf \
    -metadata:s:t mimetype=application/x-truetype-font attached.mkv
}
fixture_timecode() {
  make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -c:v libx264 -timecode 01:02:03:04 timecode.mov
}
# WebP lossy (yuv420p), lossless (argb), and each with alpha.
fixture_webp() {
  local alpha="testsrc2=size=64x48,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*4'"
  make -f lavfi -i testsrc2=size=64x48 -frames:v 1 -c:v libwebp lossy.webp
  make -f lavfi -i testsrc2=size=64x48 -frames:v 1 -c:v libwebp -lossless 1 lossless.webp
  make -f lavfi -i "$alpha" -frames:v 1 -c:v libwebp alpha-lossy.webp
  make -f lavfi -i "$alpha" -frames:v 1 -c:v libwebp -lossless 1 alpha-lossless.webp
}
fixture_timed() {
  make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 40 -c:v libx264 -crf 0 -pix_fmt yuv444p timed.mkv
}

# ---- The cases, each given its row's arguments

# CLIP: sound shorter or longer than the picture, both kept whole, copied.
case_sound_kept() {
  local clip=$1
  "${HUEVIDEO_RERUN[@]}" $clip.mkv $clip.mp4 --keys "$KEYS" 2>$clip.log || { fail "$clip: $(cat $clip.log)"; return; }
  [ "$(frames_of $clip.mp4)" = "$(frames_of $clip.mkv)" ] || fail "$clip: frames $(frames_of $clip.mp4)"
  a_in=$(probe -select_streams a -show_entries packet=pts_time -of csv=p=0 $clip.mkv | wc -l)
  a_out=$(probe -select_streams a -show_entries packet=pts_time -of csv=p=0 $clip.mp4 | wc -l)
  echo "compared: frames and $a_in sound packets of $clip.mkv with $clip.mp4"
  [ "$a_in" = "$a_out" ] || fail "$clip: $a_out sound packets of $a_in"
  if grep -q 're-encoded' $clip.log; then fail "$clip: the sound was re-encoded"; fi
}

# OUTPUT: variable frame rate, every frame's time kept.
case_vfr_times() {
  local out=$1
  "${HUEVIDEO_RERUN[@]}" vfr.mkv "out-$out" --keys "$KEYS" 2>vfr.log || { fail "vfr $out: $(cat vfr.log)"; return; }
  probe -select_streams v -show_entries frame=best_effort_timestamp_time -of default=nw=1:nk=1 vfr.mkv >vfr-in.times
  probe -select_streams v -show_entries frame=best_effort_timestamp_time -of default=nw=1:nk=1 "out-$out" >vfr-out.times
  echo "compared: the 50 frame times of vfr.mkv and out-$out, within 1.5 ms"
  paste -d' ' vfr-in.times vfr-out.times | awk '{ e = $1 - $2; if (e < 0) e = -e; if (e > 0.0015) bad++ }
    END { exit bad > 0 || NR != 50 }' || fail "vfr $out: frame times differ: $(paste -d' ' vfr-in.times vfr-out.times | tr '\n' ' ' | cut -c1-300)"
}

# RANGE (tv, pc): BT.709 limited and full range keep their tags and their colours.
case_bt709_range() {
  local range=$1
  make -f lavfi -i testsrc2=size=96x64:rate=25 -frames:v 30 -c:v libx264 -crf 0 -pix_fmt yuv444p \
    -color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range $range bt709-$range.mkv
  render_and_check bt709-$range bt709-$range.mkv bt709-$range.mp4 96x64 "$KEYS" 1 --keys "$KEYS" --crf 0 || return 0
  want=$(entries bt709-$range.mkv v:0 color_range,color_space,color_transfer,color_primaries | tr '\n' ' ')
  got=$(entries bt709-$range.mp4 v:0 color_range,color_space,color_transfer,color_primaries | tr '\n' ' ')
  echo "compared: colour tags \"$want\" and \"$got\""
  [ "$want" = "$got" ] || fail "bt709-$range: tags $got, not $want"
}

# CODEC OUTPUT: limited range tagged alone (no matrix, primaries or curve),
# as ProRes, VP9 and HEVC encoders often leave it, kept in OUTPUT: .mp4 and
# .mov have no range of their own, so the bitstream must say it.
case_range_kept() {
  local codec=$1 output=$2 input
  case $codec in
  prores) input=in.mov
    make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -c:v prores_ks -pix_fmt yuv422p10le -color_range tv $input ;;
  vp9) input=in.webm
    make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -c:v libvpx-vp9 -pix_fmt yuv420p -color_range tv $input ;;
  hevc) input=in.mkv
    make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 -c:v libx265 -x265-params log-level=error \
      -pix_fmt yuv420p -color_range tv $input ;;
  esac
  check "$input is limited range, untagged otherwise (the fixture)" \
    '[ "$(entries $input v:0 color_range,color_space | xargs)" = "tv unknown" ]' || return 0
  "${HUEVIDEO_RERUN[@]}" $input $output 2>range.log || { fail "$output: $(cat range.log)"; return 0; }
  check "$output is limited range, the matrix still untold" \
    '[ "$(entries $output v:0 color_range,color_space | xargs)" = "tv unknown" ]' ||
    echo "$output: $(entries $output v:0 color_range,color_space | xargs)"
}

case_anamorphic() {
  make -f lavfi -i testsrc2=size=72x48:rate=25 -frames:v 10 -vf setsar=32/27 -c:v libx264 -pix_fmt yuv420p anamorphic.mkv
  "${HUEVIDEO_RERUN[@]}" anamorphic.mkv anamorphic.mp4 2>anamorphic.log || fail "anamorphic: $(cat anamorphic.log)"
  echo "compared: the size and sample aspect ratio of anamorphic.mp4 with 72 48 32:27"
  [ "$(entries anamorphic.mp4 v:0 width,height,sample_aspect_ratio | tr '\n' ' ')" = "72 48 32:27 " ] ||
    fail "anamorphic: $(entries anamorphic.mp4 v:0 width,height,sample_aspect_ratio | tr '\n' ' ')"
}

case_rotated() {
  make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v libx264 -pix_fmt yuv420p upright.mp4
  make -i upright.mp4 -c copy -metadata:s:v:0 rotate=90 rotated.mp4
  "${HUEVIDEO_RERUN[@]}" rotated.mp4 rotated-out.mp4 2>rotated.log || fail "rotated: $(cat rotated.log)"
  want=$(probe -show_entries stream_side_data=rotation -of csv=p=0 rotated.mp4)
  got=$(probe -show_entries stream_side_data=rotation -of csv=p=0 rotated-out.mp4)
  echo "compared: the rotation \"$want\" and \"$got\", and the stored size with 64 48"
  [ -n "$want" ] && [ "$want" = "$got" ] || fail "rotated: rotation \"$got\", not \"$want\""
  [ "$(entries rotated-out.mp4 v:0 width,height | tr '\n' ' ')" = "64 48 " ] || fail "rotated: the stored size changed"
}

# ROTATE OUTPUT: a clip shown turned (an MP4's "rotate" tag) into a
# container that holds no rotation: stored as it was, the size unchanged,
# and one line naming the rotation ffprobe shows for the input.
case_rotation_told() {
  local rotate=$1 output=$2
  make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v libx264 -pix_fmt yuv420p upright.mp4
  make -i upright.mp4 -c copy -metadata:s:v:0 rotate=$rotate turned.mp4
  local shown
  shown=$(probe -show_entries stream_side_data=rotation -of csv=p=0 turned.mp4 | awk 'NF')
  check "the fixture is turned ($shown)" '[ -n "$shown" ]' || return 0
  "${HUEVIDEO_RERUN[@]}" -q turned.mp4 $output 2>turned.log || { fail "$output: $(cat turned.log)"; return 0; }
  local want="huevideo: turned.mp4: its display rotation ($shown degrees) is left out, since a .${output##*.} file holds none here (.mp4 and .mov keep it): the pictures are stored unturned, as they were"
  check "the one line \"$want\"" '[ "$(cat turned.log)" = "$want" ]' || cat turned.log
  check "$output keeps the stored size 64x48" '[ "$(entries $output v:0 width,height | xargs)" = "64 48" ]' || true
}

case_odd_size() {
  make -f lavfi -i testsrc2=size=65x49:rate=25,format=rgb24 -frames:v 10 -c:v ffv1 -pix_fmt yuv420p odd.mkv
  # (swscale, which reads the clips for the model, spreads an odd picture's 33
  # chroma samples over its 65 pixels instead of 66: huevideo's conversion at
  # the clip's siting comes 4.6 from that reading)
  render_and_check odd odd.mkv odd.mp4 65x49 "0:0,0" 5 --keys "0:0,0" --crf 0
  [ "$(entries odd.mp4 v:0 width,height | tr '\n' ' ')" = "65 49 " ] || fail "odd: $(entries odd.mp4 v:0 width,height | tr '\n' ' ')"
}

# One frame: the filter's own keys.
case_one_frame() { render_and_check one one.mkv one.mkv.mp4 64x48 "0:-10,-10" 1 --crf 0; }

# A trimmed clip places the filter's own keys on the frames it shows.
case_trimmed() {
  make -f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 90 -g 300 -c:v libx264 -crf 0 -pix_fmt yuv444p untrimmed.mp4
  make -ss 0.5 -i untrimmed.mp4 -c copy trimmed.mp4
  packets=$(probe -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 trimmed.mp4)
  shown=$(frames_of trimmed.mp4)
  [ "$packets" -gt "$shown" ] || fail "trimmed: the fixture is not trimmed ($packets packets, $shown frames)"
  render_and_check trimmed trimmed.mp4 trimmed-out.mkv 64x48 "0:-10,-10 $((shown - 1)):10,10" 0.6 --crf 0
  [ "$(frames_of trimmed-out.mkv)" = "$shown" ] || fail "trimmed: $(frames_of trimmed-out.mkv) frames of $shown"
}

# A named pipe: nothing reads the clip ahead of the work where the keys need
# no length, so a pipe (which cannot be read twice) serves; the second
# reader of old would wait for ever on it, hence the time limit.
# KEYS-GIVEN KEYS-THE-MODEL-TAKES (frame 19 is at 0.76 s)
case_piped_keys() {
  local given=$1 model=$2
  to_raw piped.mkv piped-in.bgr
  mkfifo piped.fifo
  cat piped.mkv >piped.fifo &
  feeder=$!
  status=0
  timeout 60 "$HUEVIDEO" piped.fifo piped-out.mkv --crf 0 --keys "$given" 2>piped.log || status=$?
  signal_child TERM "$feeder" || true
  wait $feeder 2>/dev/null || true
  if [ $status != 0 ]; then fail "piped $given: status $status: $(cat piped.log)"; return; fi
  [ "$(frames_of piped-out.mkv)" = 20 ] || fail "piped $given: $(frames_of piped-out.mkv) frames of 20"
  to_raw piped-out.mkv piped-out.bgr
  echo "compared: piped-out.mkv with the model of piped.mkv at keys \"$model\""
  "$CHECK" --within 0.6 64x48 "$model" piped-in.bgr piped-out.bgr >/dev/null || fail "piped $given: pixels"
}

# The filter's own keys need the clip's length, which a pipe cannot tell ahead.
case_piped_own_keys() {
  mkfifo piped.fifo
  cat piped.mkv >piped.fifo &
  feeder=$!
  status=0
  timeout 60 "$HUEVIDEO" piped.fifo piped-out.mkv --crf 0 2>piped.log || status=$?
  signal_child TERM "$feeder" || true
  wait $feeder 2>/dev/null || true
  echo "compared: the status with 1 and the one line: $(cat piped.log)"
  [ $status = 1 ] && [ "$(cat piped.log)" = "huevideo: piped.fifo: demux: the filter's own keys are placed on its length, which takes a reading of its own first, and a pipe can be read only once: give a file" ] ||
    fail "piped, the filter's own keys: status $status: $(cat piped.log)"
  [ ! -e piped-out.mkv ] || fail "piped, the filter's own keys: an output was left"
}

# OUTPUT, the codecs expected there (video audio subtitle, - for none), and
# whether a line says "re-encoded": other containers keep the sound or
# re-encode it with a word; subtitles too.
case_container() {
  local output=$1 v=$2 a=$3 s=$4 told=$5
  input=with-sound.mp4
  [ "$s" = - ] || input=subtitled.mkv
  "${HUEVIDEO_RERUN[@]}" $input $output 2>$output.log || { fail "$output: $(cat $output.log)"; return; }
  # (a .ts lists its streams again under its programme)
  got=$(probe -show_entries stream=codec_name -of csv=p=0 $output | awk 'NF && !seen[$0]++' | tr '\n' ' ')
  want="$v $a "
  [ "$s" = - ] || want="$want$s "
  echo "compared: the streams of $output, \"$got\", with \"$want\"; re-encoding told: $told"
  [ "$got" = "$want" ] || fail "$output: streams $got, not $want"
  if grep -q 're-encoded' $output.log; then said=yes; else said=no; fi
  [ "$said" = "$told" ] || fail "$output: re-encoding told: $said: $(cat $output.log)"
}

# INPUT OUTPUT STREAMS LINE: a stream the container's table lists but its
# header refuses or takes only as an experiment, or one a transport stream
# would write as unreadable private data: the STREAMS (codecs, in order)
# written, and the one LINE (after "huevideo: INPUT: ") said of it.
case_side_stream() {
  local input=$1 output=$2 streams=$3 line=$4
  case $input in
  flac.mkv)
    make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i sine=duration=1 -c:v libx264 -c:a flac flac.mkv ;;
  esac
  "${HUEVIDEO_RERUN[@]}" -q $input $output 2>side.log || { fail "$output: $(cat side.log)"; return 0; }
  # (a .ts lists its streams again under its programme)
  got=$(probe -show_entries stream=codec_name -of csv=p=0 $output | awk 'NF && !seen[$0]++' | xargs)
  check "the streams of $output, \"$got\", are \"$streams\"" '[ "$got" = "$streams" ]' || true
  check "the one line \"huevideo: $input: $line\"" '[ "$(cat side.log)" = "huevideo: $input: $line" ]' || cat side.log
}

# OUTPUT LINE: an MP4 with two chapters, which it holds in a chapter track
# of its own: the chapters kept where OUTPUT holds chapters (their times and
# titles), and the one LINE said of them.
case_chapters() {
  local output=$1 line=$2
  printf ';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n' >chapters.txt
  make -i with-sound.mp4 -i chapters.txt -map 0 -map_chapters 1 -c copy chapters.mp4
  check "the fixture's chapter track" \
    '[ "$(probe -show_entries stream=codec_type,codec_tag_string -of csv=p=0 chapters.mp4 | xargs)" = "video,avc1 audio,mp4a data,text" ]' || return 0
  "${HUEVIDEO_RERUN[@]}" -q chapters.mp4 $output 2>chapters.log || { fail "$output: $(cat chapters.log)"; return 0; }
  chapters_of() { probe -show_entries chapter=start_time,end_time:chapter_tags=title -of csv=p=0 "$1" | xargs; }
  local want=
  [ $output = out.ts ] || want=$(chapters_of chapters.mp4)
  check "the chapters of $output, \"$(chapters_of $output)\", are \"$want\"" '[ "$(chapters_of $output)" = "$want" ]' || true
  check "the one line \"huevideo: chapters.mp4: $line\"" '[ "$(cat chapters.log)" = "huevideo: chapters.mp4: $line" ]' ||
    cat chapters.log
}

# KIND OUTPUT LINE: an MP4 whose cover picture (KIND: png or jpg) is an
# attached picture: kept as the cover, byte for byte, where OUTPUT holds one
# (LINE -), else left out with the one LINE (after "huevideo: cover.mp4: ").
case_cover() {
  local kind=$1 output=$2 line=$3
  make -f lavfi -i testsrc2=size=64x48 -frames:v 1 cover.$kind
  make -i with-sound.mp4 -i cover.$kind -map 0 -map 1 -c copy -disposition:v:1 attached_pic cover.mp4
  "${HUEVIDEO_RERUN[@]}" -q cover.mp4 $output 2>cover.log || { fail "$output: $(cat cover.log)"; return 0; }
  if [ "$line" = - ]; then
    check "nothing said" '[ ! -s cover.log ]' || cat cover.log
    check "the second video stream of $output is the cover picture" \
      '[ "$(probe -select_streams v:1 -show_entries stream_disposition=attached_pic -of csv=p=0 $output)" = 1 ]' || true
    ffmpeg -nostdin -v error -y -i $output -map 0:v:1 -c copy -f image2 cover-back.$kind
    check "the cover's bytes come back" 'cmp -s cover.$kind cover-back.$kind' || true
  else
    check "the one line \"huevideo: cover.mp4: $line\"" '[ "$(cat cover.log)" = "huevideo: cover.mp4: $line" ]' ||
      cat cover.log
    check "no cover in $output" '[ -z "$(probe -show_entries stream_disposition=attached_pic -of csv=p=0 $output | grep 1)" ]' || true
  fi
}

# INPUT OUTPUT LINE...: a second video stream (a second programme's too) is
# copied as it is, with the LINEs said (each after "huevideo: INPUT: ");
# OUTPUT holds every stream of the input.
case_other_pictures() {
  local input=$1 output=$2
  shift 2
  case $input in
  two-video.mkv)
    make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i testsrc=size=64x48:rate=25:duration=1 \
      -map 0 -map 1 -c:v libx264 two-video.mkv ;;
  two-programmes.ts)
    make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i sine=duration=1 \
      -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -f lavfi -i sine=frequency=880:duration=1 \
      -map 0 -map 1 -map 2 -map 3 -c:v libx264 -c:a aac -program title=one:st=0:st=1 -program title=two:st=2:st=3 \
      two-programmes.ts ;;
  esac
  "${HUEVIDEO_RERUN[@]}" -q $input $output 2>pictures.log || { fail "$output: $(cat pictures.log)"; return 0; }
  local want
  want=
  for line in "$@"; do want+="huevideo: $input: $line"$'\n'; done
  want=${want%$'\n'}
  check "the lines \"$want\"" '[ "$(cat pictures.log)" = "$want" ]' || cat pictures.log
  # (a .ts lists its streams again under its programmes)
  codecs() { probe -show_entries stream=index,codec_name -of csv=p=0 "$1" | awk 'NF && !seen[$0]++' | cut -d, -f2 | xargs; }
  check "the streams of $output, \"$(codecs $output)\", are those of $input" '[ "$(codecs $output)" = "$(codecs $input)" ]' || true
}

# A made-up colour profile (an ICC header and no tags, bytes of its own)
# put into FILE (a PNG's iCCP or a JPEG's APP2), or read back out of it:
#   colour_profile put FILE PROFILE   |   colour_profile get FILE PROFILE
colour_profile() {
  python3 - "$@" <<'PY'
import struct, sys, zlib, binascii
how, path, profile_path = sys.argv[1:4]
data = open(path, "rb").read()
png = data[:8] == b"\x89PNG\r\n\x1a\n"
if how == "put":
    profile = bytearray(132)
    struct.pack_into(">I", profile, 0, len(profile))
    profile[12:24] = b"mntrRGB XYZ "
    profile[36:40] = b"acsp"
    profile[100:116] = b"huevideo-test-pr"
    if png:
        body = b"test\x00\x00" + zlib.compress(bytes(profile))
        chunk = struct.pack(">I", len(body)) + b"iCCP" + body + struct.pack(">I", binascii.crc32(b"iCCP" + body))
        data = data[:33] + chunk + data[33:]
    else:
        body = b"ICC_PROFILE\x00\x01\x01" + bytes(profile)
        data = data[:2] + b"\xff\xe2" + struct.pack(">H", len(body) + 2) + body + data[2:]
    open(path, "wb").write(data)
    open(profile_path, "wb").write(bytes(profile))
else:
    found = b""
    if png:
        at = 8
        while at < len(data):
            size, kind = struct.unpack(">I4s", data[at:at + 8])
            if kind == b"iCCP":
                body = data[at + 8:at + 8 + size]
                found = zlib.decompress(body[body.index(b"\x00") + 2:])
            at += 12 + size
    else:
        at = data.find(b"\xff\xe2")
        if at >= 0:
            size = struct.unpack(">H", data[at + 2:at + 4])[0]
            found = data[at + 4 + 14:at + 2 + size]
    open(profile_path, "wb").write(found)
PY
}

# INPUT-KIND OUTPUT LINE: a picture with a colour profile (ICC) keeps it,
# byte for byte, in a PNG or a JPEG (LINE -); elsewhere (a BMP, a video) the
# one LINE says it is left out.
case_colour_profile() {
  local kind=$1 output=$2 line=$3
  make -f lavfi -i testsrc2=size=40x30 -frames:v 1 profiled.$kind
  colour_profile put profiled.$kind profile.icc
  check "the fixture's profile reads back" 'colour_profile get profiled.$kind back.icc && cmp -s profile.icc back.icc' ||
    return 0
  "${HUEVIDEO_RERUN[@]}" -q profiled.$kind $output 2>profile.log || { fail "$output: $(cat profile.log)"; return 0; }
  if [ "$line" = - ]; then
    check "nothing said" '[ ! -s profile.log ]' || cat profile.log
    rm -f back.icc
    colour_profile get $output back.icc
    check "the profile of $output is the input's, byte for byte" 'cmp -s profile.icc back.icc' || true
  else
    check "the one line \"huevideo: $line\"" '[ "$(cat profile.log)" = "huevideo: $line" ]' || cat profile.log
  fi
}

# NAME: pictures numbered from 1 (shot001.png ...) read with --sequence as
# NAME (a numbered pattern or a glob) into a video, frame by frame the
# model's; without --sequence the pattern is one file's name, which is not
# there, and the one line says so and points to --sequence.
case_sequence_in() {
  local name=$1
  mkdir shots
  make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 12 shots/shot%03d.png
  "${HUEVIDEO_RERUN[@]}" -q --sequence "shots/$name" out.mkv --keys "0:0,0 11:90,50" --crf 0 2>sequence.log ||
    { fail "--sequence $name: $(cat sequence.log)"; return 0; }
  check "nothing said" '[ ! -s sequence.log ]' || cat sequence.log
  check "out.mkv: 12 frames at 25 a second" '[ "$(entries out.mkv v:0 r_frame_rate) $(frames_of out.mkv)" = "25/1 12" ]' ||
    true
  ffmpeg -nostdin -v error -y -i shots/shot%03d.png $SW -f rawvideo -pix_fmt bgr24 shots.bgr
  to_raw out.mkv out.bgr
  check "out.mkv: the model's frames of the pictures in order" \
    '"$CHECK" --within 1 64x48 "0:0,0 11:90,50" shots.bgr out.bgr >/dev/null' || true
  local status=0
  "${HUEVIDEO_RERUN[@]}" "shots/$name" refused.mkv 2>refused.log || status=$?
  local want="huevideo: shots/$name: demux: not a file ffmpeg can read (No such file or directory); a numbered sequence of pictures or a glob is read with --sequence"
  check "without --sequence: status 1 and \"$want\"" '[ $status = 1 ] && [ "$(cat refused.log)" = "$want" ]' ||
    cat refused.log
  check "without --sequence: nothing written" '[ ! -e refused.mkv ]' || true
}

# PATTERN: a clip of 40 frames written with --sequence as numbered pictures
# (from 1, as ffmpeg numbers them), each the model's frame; written again
# without -y, refused with one line and the pictures kept, no folder of the
# job's left behind.
case_sequence_out() {
  local pattern=$1 first last
  first=$(printf "$pattern" 1)
  last=$(printf "$pattern" 40)
  "${HUEVIDEO_RERUN[@]}" -q --sequence timed.mkv "$pattern" --keys "0:0,0 39:90,50" 2>sequence.log ||
    { fail "--sequence $pattern: $(cat sequence.log)"; return 0; }
  check "nothing said" '[ ! -s sequence.log ]' || cat sequence.log
  check "40 pictures, $first to $last" '[ "$(ls | grep -c "^${pattern%%%*}")" = 40 ] && [ -f "$first" ] && [ -f "$last" ]' ||
    ls
  case $pattern in
  *.png)
    ffmpeg -nostdin -v error -y -start_number 1 -i "$pattern" $SW -f rawvideo -pix_fmt bgr24 out.bgr
    to_raw timed.mkv in.bgr
    check "the pictures: the model's frames in order" '"$CHECK" --within 1 64x48 "0:0,0 39:90,50" in.bgr out.bgr >/dev/null' ||
      true ;;
  esac
  local kept status=0
  kept=$(sum_of "$first")
  "${HUEVIDEO_RERUN[@]}" --sequence one.mkv "$pattern" </dev/null 2>again.log || status=$?
  local want="huevideo: $pattern: output: $first exists; give -y to replace it"
  check "again without -y: status 1 and \"$want\"" '[ $status = 1 ] && [ "$(cat again.log)" = "$want" ]' || cat again.log
  check "again without -y: $first kept" '[ "$(sum_of "$first")" = "$kept" ]' || true
  check "no folder of the job's left" '[ -z "$(ls -A | grep "^\.huevideo-pictures")" ]' || ls -A
}

# INPUT: a video (or a sequence) into a picture: its first frame written,
# and one line saying only that one is; a picture alone says nothing.
case_video_into_picture() {
  local input=$1 sequence=()
  case $input in
  one.png) make -f lavfi -i testsrc2=size=64x48 -frames:v 1 one.png ;;
  shots/shot%03d.png) mkdir shots && make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 5 shots/shot%03d.png
    sequence=(--sequence) ;;
  esac
  "${HUEVIDEO_RERUN[@]}" -q "${sequence[@]}" "$input" first.png --keys "0:60,20" 2>first.log ||
    { fail "$input: $(cat first.log)"; return 0; }
  if [ "$input" = one.png ]; then
    check "nothing said" '[ ! -s first.log ]' || cat first.log
  else
    local want="huevideo: $input: holds more than one frame: only its first is written to first.png (a picture); a video's name as the output takes them all"
    check "the one line \"$want\"" '[ "$(cat first.log)" = "$want" ]' || cat first.log
  fi
  ffmpeg -nostdin -v error -y "${sequence[@]/--sequence/-f}" ${sequence:+image2} -i "$input" -frames:v 1 $SW -f rawvideo -pix_fmt bgr24 first-in.bgr
  to_raw first.png first-out.bgr
  check "first.png: the model's first frame" '"$CHECK" --within 1 64x48 "0:60,20" first-in.bgr first-out.bgr >/dev/null' ||
    true
}

# OUTPUT: a palette PNG whose entries are opaque but one, half see-through
# (alpha 128, and no pixel clear), keeps each pixel's alpha in OUTPUT (a
# picture, a video), its colours the model's.
case_palette_alpha() {
  local output=$1
  python3 - <<'PY'
import binascii, struct, zlib
width, height = 16, 8
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", binascii.crc32(kind + body))
rows = b"".join(b"\x00" + bytes(x * 4 // width for x in range(width)) for _ in range(height))
open("palette.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    + chunk(b"PLTE", bytes([200, 30, 40, 20, 180, 60, 30, 60, 220, 240, 240, 240]))
    + chunk(b"tRNS", bytes([255, 128, 255, 255])) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
  check "the fixture is a palette" '[ "$(entries palette.png v:0 pix_fmt)" = pal8 ]' || return 0
  local lossless=()
  [ "${output##*.}" = png ] || lossless=(--crf 0)
  "${HUEVIDEO_RERUN[@]}" -q palette.png $output --keys "0:60,20" "${lossless[@]}" 2>palette.log ||
    { fail "$output: $(cat palette.log)"; return 0; }
  to_raw palette.png palette-in.bgra bgra
  to_raw $output palette-out.bgra bgra
  alphas() { od -An -tu1 -w4 -v "$1" | awk '{ n[$4]++ } END { printf "%d %d %d", n[0], n[128], n[255] }'; }
  check "the alphas of $output (clear, half, opaque: $(alphas palette-out.bgra)) are the input's ($(alphas palette-in.bgra))" \
    '[ "$(alphas palette-out.bgra)" = "$(alphas palette-in.bgra)" ] && [ "$(alphas palette-in.bgra)" = "0 32 96" ]' || true
  check "$output: the model's pixels" '"$CHECK" --bits 32 16x8 "0:60,20" palette-in.bgra palette-out.bgra >/dev/null' || true
}

# KEYS TIME: a picture's alpha carried, at the key time given (the same half
# way point, 45,25, by frame or by time).
case_picture_alpha() {
  local keys=$1 at=$2
  "${HUEVIDEO_RERUN[@]}" alpha.png alpha-out.png --keys "$keys" --time "$at" 2>alpha.log || fail "alpha: $(cat alpha.log)"
  [ "$(entries alpha-out.png v:0 pix_fmt)" = rgba ] || fail "alpha: $(entries alpha-out.png v:0 pix_fmt)"
  to_raw alpha.png alpha-in.bgra bgra
  to_raw alpha-out.png alpha-out.bgra bgra
  echo "compared: alpha-out.png (rgba) with the model of alpha.png at 45,25, exactly"
  "$CHECK" --bits 32 40x30 "0:45,25" alpha-in.bgra alpha-out.bgra >/dev/null || fail "alpha: pixels"
}

# EXIF orientation applied.
case_picture_turned() {
  make -f lavfi -i testsrc2=size=40x30 -frames:v 1 -q:v 2 upright.jpg
  # An EXIF block with one entry, Orientation 6 (turned a quarter clockwise), after the JPEG's start.
  { head -c 2 upright.jpg
    printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
    tail -c +3 upright.jpg; } >turned.jpg
  "${HUEVIDEO_RERUN[@]}" turned.jpg turned.png 2>turned.log || fail "turned: $(cat turned.log)"
  echo "compared: the size of turned.png with 30 40"
  [ "$(entries turned.png v:0 width,height | tr '\n' ' ')" = "30 40 " ] ||
    fail "turned: $(entries turned.png v:0 width,height | tr '\n' ' ') (not turned upright)"
}

# INPUT DECODED WRITTEN: a WebP picture as ffmpeg decodes it (to DECODED),
# into a PNG of WRITTEN, exactly the model's on ffmpeg's frames.
case_webp_in() {
  local input=$1 decoded=$2 written=$3
  check "$input decodes to $decoded (the fixture)" '[ "$(entries $input v:0 pix_fmt)" = "$decoded" ]' || return 0
  "${HUEVIDEO_RERUN[@]}" $input $input.png --keys "0:60,20" 2>webp.log || { fail "$input: $(cat webp.log)"; return 0; }
  check "$input.png is $written" '[ "$(entries $input.png v:0 pix_fmt)" = "$written" ]'
  # (VP8's 4:2:0 read at its siting, centred, as huevideo reads it)
  case $decoded in
  yuv*) ffmpeg -nostdin -v error -y -i $input -vf "$(zimg_reading center gbrap)" -f rawvideo -pix_fmt bgra webp-in.bgra ;;
  *) to_raw $input webp-in.bgra bgra ;;
  esac
  to_raw $input.png webp-out.bgra bgra
  check "$input.png: the model's pixels on ffmpeg's frames of $input, exactly" \
    '"$CHECK" --bits 32 64x48 "0:60,20" webp-in.bgra webp-out.bgra >/dev/null'
}

# INPUT CRF WRITTEN MEAN: into WebP, alpha kept without a word, lossless at
# --crf 0 (in RGB: 4:2:0 would lose chroma first), libwebp's quality the
# finer for a lower --crf; within MEAN of the model (- exactly; libwebp's
# lossless mode changes the colour of pixels wholly clear, and at --crf 18
# VP8 comes 7 to 9 from the model here, where its quality 5 of old came 13
# and alpha left out 44).
case_webp_out() {
  local input=$1 crf=$2 written=$3 mean=$4
  "${HUEVIDEO_RERUN[@]}" -q $input out.webp --keys "0:60,20" --crf $crf 2>webp.log || { fail "$input: $(cat webp.log)"; return 0; }
  check "nothing said" '[ ! -s webp.log ]' || cat webp.log
  check "out.webp is $written" '[ "$(entries out.webp v:0 pix_fmt)" = "$written" ]'
  to_raw $input webp-in.bgra bgra
  to_raw out.webp webp-out.bgra bgra
  local within=()
  [ "$mean" = - ] || within=(--within "$mean")
  check "out.webp: within $mean of the model on ffmpeg's frames of $input" \
    '"$CHECK" --bits 32 "${within[@]}" 64x48 "0:60,20" webp-in.bgra webp-out.bgra >/dev/null'
}

# CODEC: an RGB-coded clip of testsrc2 (FFV1 bgr0, libx264rgb), rgb-CODEC.mkv.
make_rgb_clip() {
  case $1 in
  ffv1) make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v ffv1 -pix_fmt bgr0 rgb-$1.mkv ;;
  x264) make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v libx264rgb -qp 0 rgb-$1.mkv ;;
  esac
  [ "$(entries rgb-$1.mkv v:0 color_space)" = gbr ] || fail "rgb-$1: the fixture is not tagged GBR"
}

# CODEC: RGB-coded input (FFV1 bgr0, libx264rgb): lossy YUV output tagged
# with the matrix it is coded in, not GBR.
case_rgb_coded() {
  local clip=rgb-$1
  make_rgb_clip $1
  render_and_check $clip $clip.mkv $clip.mp4 64x48 "0:0,0 9:90,50" 1 --keys "0:0,0 9:90,50" --crf 1 || return 0
  tags=$(entries $clip.mp4 v:0 pix_fmt,color_space | tr '\n' ' ')
  echo "compared: the pixel format and matrix of $clip.mp4: $tags"
  case "$tags" in yuv*" gbr "|gbr*) fail "$clip: $tags" ;; esac
}

# CODEC OUTPUT CODEC,FORMAT: RGB-coded input at --crf 0 stays RGB, in a
# lossless codec of the container, and decodes to exactly the model's pixels.
case_rgb_lossless() {
  local clip=rgb-$1 output=$2 want=$3 keys="0:0,0 9:90,50"
  make_rgb_clip $1
  "${HUEVIDEO_RERUN[@]}" $clip.mkv $output --keys "$keys" --crf 0 2>$clip.log || { fail "$clip: $(cat $clip.log)"; return 0; }
  check "$output is $want" '[ "$(entries $output v:0 codec_name,pix_fmt | tr "\n" ,)" = "$want," ]'
  to_raw $clip.mkv $clip-in.bgr
  to_raw $output $clip-out.bgr
  check "$output: the model's pixels on $clip.mkv, exactly" \
    '"$CHECK" 64x48 "$keys" $clip-in.bgr $clip-out.bgr >/dev/null'
}

# --crf 0 at 10 bits: the filter's 8-bit pictures kept losslessly in the
# input's depth, and the depth said once.
case_ten_bit() {
  make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 10 -c:v libx264 -qp 0 -pix_fmt yuv444p10le ten-bit.mkv
  # (x264 at crf 0 comes 0.37 from the model on average here, at qp 0 under
  # 0.005; the model's reading rounds each sample, as --dither=none does)
  render_and_check ten-bit ten-bit.mkv ten-bit.mp4 64x48 "0:0,0 9:90,50" 0.02 --keys "0:0,0 9:90,50" --crf 0 \
    --dither=none || return 0
  [ "$(entries ten-bit.mp4 v:0 pix_fmt)" = yuv444p10le ] || fail "ten-bit: $(entries ten-bit.mp4 v:0 pix_fmt)"
  local said="huevideo: ten-bit.mkv: its 10-bit pictures (yuv444p10le) are filtered at 8 bits a sample, each sample rounded"
  [ "$(grep -cxF "$said" ten-bit.log)" = 1 ] || fail "ten-bit: the depth not said once: $(cat ten-bit.log)"
}

# 2048 bytes of 0x55 over the middle of FILE.
garble() {
  local half=$(($(stat -c %s "$1") / 2))
  { head -c $half "$1"; head -c 2048 /dev/zero | tr '\0' '\125'; tail -c +$((half + 2049)) "$1"; }
}
# A WebM one of whose frames has its time rewritten (0.5 s to 1.524 s, in
# its block's own bytes, as no muxer of ffmpeg's would write it): told as
# damage, status 3, and the output's times rise throughout (the frames
# after it follow on from it at the clip's pace, not a tick apart).
case_times_backwards() {
  make -f lavfi -i testsrc2=size=64x48:rate=20:duration=1 -c:v libvpx-vp9 -pix_fmt yuv420p clean.webm
  python3 - <<'PY'
data = bytearray(open("clean.webm", "rb").read())
# A SimpleBlock (0xA3, its size, track 1 as 0x81) at 500 ms in its cluster.
hits = [i for i in range(len(data)) if data[i:i + 3] == b"\x81\x01\xf4" and any(
    data[i - n - 1] == 0xA3 and data[i - n] >> (8 - n) == 1 for n in range(1, 9) if i - n - 1 >= 0)]
assert len(hits) == 1, hits
data[hits[0] + 1:hits[0] + 3] = (1524).to_bytes(2, "big")
open("backwards.webm", "wb").write(data)
PY
  local times status=0
  times=$(probe -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 backwards.webm | sed -n 10,12p | xargs)
  check "the fixture's times run backwards: $times" '[ "$times" = "0.450000 1.524000 0.550000" ]' || return 0
  "${HUEVIDEO_RERUN[@]}" backwards.webm out.mp4 2>job.log || status=$?
  check "told as damage: status $status" '[ "$status" = 3 ]' || true
  check "one line: $(cat job.log)" '[ "$(cat job.log)" = "huevideo: backwards.webm: decode: damaged or cut short: 20 frames could be read, 00:00:01.574 of the 00:00:01.000 it states (about 20 frames); the times of 1 frame ran backwards (the first, frame 11, at 0.550 s after 1.524 s): each was placed a frame after the one before it; out.mp4 holds only that" ]' || true
  local dts
  dts=$(probe -select_streams v:0 -show_entries packet=dts -of csv=p=0 out.mp4 | xargs)
  check "the output's decoding times rise throughout: $dts" '[ -n "$dts" ] && awk "{ for (i = 2; i <= NF; i++) if (\$i <= \$(i - 1)) exit 1 }" <<<"$dts"' || true
  local shown
  shown=$(probe -select_streams v:0 -show_entries frame=pts_time -of default=nw=1:nk=1 out.mp4 | sed -n 10,13p | xargs)
  check "the output's frames where they are shown, 10 to 13: $shown" '[ "$shown" = "0.450000 1.524000 1.574000 1.624000" ]' || true
  check "ffmpeg reads it without a word: $(ffmpeg -nostdin -v warning -i out.mp4 -f null - 2>&1 | head -c 200)" '[ -z "$(ffmpeg -nostdin -v warning -i out.mp4 -f null - 2>&1)" ]' || true
  check "every frame kept: $(frames_of out.mp4)" '[ "$(frames_of out.mp4)" = 20 ]' || true
}

# CLIP (cut-short.mp4, garbled.mkv, garbled.ts), the damaged packets the
# line names after the length and the gaps: damaged and cut-short input,
# what can be read is written, the loss told whole, the status 3.
case_damaged() {
  local clip=$1 damage=$2
  case $clip in
  cut-short.mp4)
    make -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -c:v libx264 -pix_fmt yuv420p -movflags +faststart whole.mp4
    head -c $(($(stat -c %s whole.mp4) * 6 / 10)) whole.mp4 >cut-short.mp4 ;;
  garbled.mkv | garbled.ts)
    make -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -c:v libx264 -pix_fmt yuv420p whole.mkv
    # (a transport stream finds its way again after the garbage: frames lost in the middle only)
    [ $clip = garbled.mkv ] || make -i whole.mkv -c copy whole.ts
    garble whole.${clip#garbled.} >$clip ;;
  esac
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
  echo "compared: the status with 3, the line with \"$want\", and the frames written with the $readable ffmpeg reads"
  [ "$(cat $clip.log)" = "$want" ] || fail "$clip: \"$(cat $clip.log)\", not \"$want\""
  [ -f $clip-out.mkv ] && [ "$(frames_of $clip-out.mkv)" = "$readable" ] ||
    fail "$clip: $(frames_of $clip-out.mkv 2>&1) frames written of the $readable ffmpeg reads"
}

# OUTPUT: a transport stream that lost one in seven of its sound's TS packets
# for a few seconds (a weak signal): the picture whole, the sound copied as
# far as it can be, the packets whose damage the muxer cannot take (a broken
# ADTS header, for .mkv, .mp4 and .mov) left out, and the loss told, status 3.
case_lost_sound_packets() {
  local output=$1
  make -f lavfi -i testsrc2=size=160x120:rate=25:duration=10 -f lavfi -i sine=duration=10 -c:v libx264 \
    -pix_fmt yuv420p -c:a aac whole.ts
  python3 - <<'PY'
data = open("whole.ts", "rb").read()
packets = [data[i:i + 188] for i in range(0, len(data), 188)]
kept, seen = [], 0
for i, p in enumerate(packets):
    pid = ((p[1] & 0x1F) << 8) | p[2]
    if pid == 0x101 and len(packets) // 3 < i < 2 * len(packets) // 3:
        seen += 1
        if seen % 7 == 0:
            continue
    kept.append(p)
open("lost.ts", "wb").write(b"".join(kept))
PY
  sound_packets() { probe -select_streams a:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$@" | awk 'NR == 1'; }
  local all flagged damaged status=0
  all=$(sound_packets lost.ts)
  # the sound's packets ffmpeg's demuxer marks damaged: those it drops when told to
  flagged=$((all - $(sound_packets -fflags +discardcorrupt lost.ts)))
  check "the fixture's sound has damaged packets ($flagged of $all)" '[ "$flagged" -gt 0 ]' || return 0
  "${HUEVIDEO_RERUN[@]}" lost.ts $output 2>lost.log || status=$?
  check "status 3" '[ $status = 3 ]' || cat lost.log
  # (a .ts lists its stream again under its programme)
  check "the picture whole" '[ "$(frames_of $output | awk "NR == 1")" = 250 ]' || true
  local written left
  written=$(sound_packets $output)
  left=$((all - written))
  if [ $left = 0 ]; then
    want="huevideo: lost.ts: decode: damaged or cut short: $flagged damaged packets of the other streams; $output holds only that"
  else
    want="huevideo: lost.ts: decode: damaged or cut short: $flagged damaged packets of the other streams, $left of them left out; $output holds only that"
  fi
  echo "$written of the $all sound packets written"
  check "the line \"$want\"" '[ "$(cat lost.log)" = "$want" ]' || cat lost.log
}

# Frames lost in the middle: a Matroska file of short clusters with garbage
# in one of them, past which the demuxer finds the next cluster. The span of
# the frames is whole; the gaps in the constant rate tell the loss, counted.
case_damaged_gapped() {
  make -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -f lavfi -i sine=duration=3 -c:v libx264 -g 25 \
    -pix_fmt yuv420p -c:a aac -cluster_time_limit 500 clustered.mkv
  at=$(($(stat -c %s clustered.mkv) * 6 / 10))
  { head -c $at clustered.mkv; head -c 2048 /dev/zero | tr '\0' '\125'; tail -c +$((at + 2049)) clustered.mkv; } >gapped.mkv
  gapped_times=$(probe -select_streams v -show_entries frame=best_effort_timestamp_time -of default=nw=1:nk=1 gapped.mkv 2>/dev/null | xargs)
  readable=$(wc -w <<<"$gapped_times")
  # (the fixture: frames lost, but not the first or the last)
  if ! [ "$readable" -lt 75 ] || ! [ "${gapped_times%% *}" = 0.023000 ] || ! [ "${gapped_times##* }" = 2.983000 ]; then
    fail "gapped: the fixture loses no frames in the middle: $gapped_times"
    return
  fi
  status=0
  "${HUEVIDEO_RERUN[@]}" gapped.mkv gapped-out.mkv 2>gapped.log || status=$?
  stated=$(tags_of gapped.mkv v:0 DURATION | cut -c1-12)
  want="huevideo: gapped.mkv: decode: damaged or cut short: $readable frames could be read, 00:00:03.000 of the $stated it states (about $(awk -v d="${stated##*:}" 'BEGIN { printf "%d", d * 25 + 0.5 }') frames); $((75 - readable)) frames missing in gaps of its constant rate; gapped-out.mkv holds only that"
  echo "compared: the status with 3, the line with \"$want\", and the $readable frames written"
  [ $status = 3 ] && [ "$(cat gapped.log)" = "$want" ] || fail "gapped: status $status: \"$(cat gapped.log)\", not \"$want\""
  [ "$(frames_of gapped-out.mkv)" = "$readable" ] || fail "gapped: $(frames_of gapped-out.mkv) frames written of $readable"
}

# A file cut before its index: nothing can be read, one line, nothing written.
case_no_index() {
  head -c $(($(stat -c %s with-sound.mp4) / 2)) with-sound.mp4 >no-index.mp4
  before=$(listing)
  if "${HUEVIDEO_RERUN[@]}" no-index.mp4 no-index-out.mkv 2>no-index.log; then fail "no-index: accepted"; fi
  echo "compared: the line \"$(cat no-index.log)\" and the folder before and after"
  [ "$(cat no-index.log)" = "huevideo: no-index.mp4: demux: not a file ffmpeg can read (Invalid data found when processing input)" ] ||
    fail "no-index: $(cat no-index.log)"
  [ "$(listing)" = "$before" ] || fail "no-index: left behind: $(listing | tr '\n' ' ')"
}

# INPUT OUTPUT, the codec and pixel format expected, the mean allowed from
# the model (- exact; VP9 keeps alpha in 4:2:0 only: the shifted colours are
# subsampled again, 4 from the model here; alpha left out would be 20 and
# more): alpha in video kept in a codec of the container that holds it.
case_alpha_kept() {
  local input=$1 output=$2 want=$3 mean=$4 keys="0:0,0 9:90,50"
  name="alpha ${input} -> ${output}"
  "${HUEVIDEO_RERUN[@]}" $input $output --crf 0 --keys "$keys" --dither=none 2>alpha-video.log ||
    { fail "$name: $(cat alpha-video.log)"; return; }
  got=$(entries $output v:0 codec_name,pix_fmt | tr '\n' ,)
  [ "$got" = "$want," ] || fail "$name: $got"
  in_codec=(); out_codec=(); in_read=($SW)
  # (VP9's 4:2:0 read at its siting, left, with huevideo's filter, by zimg
  # through ffmpeg: swscale centres it, 4.9 from there on this clip; ProRes's
  # 12 bits rounded once, where swscale comes a level off in places)
  case $input in
  *.webm) in_codec=(-c:v libvpx-vp9) in_read=(-vf "$(zimg_reading left gbrap)") ;;
  *prores*) in_read=(-vf "$(zimg_reading left gbrap)") ;;
  esac
  case $output in *.webm) out_codec=(-c:v libvpx-vp9) ;; esac
  ffmpeg -nostdin -v error -y "${in_codec[@]}" -i $input "${in_read[@]}" -f rawvideo -pix_fmt bgra alpha-in.bgra
  ffmpeg -nostdin -v error -y "${out_codec[@]}" -i $output $SW -f rawvideo -pix_fmt bgra alpha-out.bgra
  within=()
  [ "$mean" = - ] || within=(--within "$mean")
  echo "compared: $output ($got) with the model of $input in bgra, ${within[*]:-exactly}"
  "$CHECK" --bits 32 "${within[@]}" 64x48 "$keys" alpha-in.bgra alpha-out.bgra >/dev/null || fail "$name: pixels"
  case $output in
  *.webm) [ "$(tags_of $output v:0 alpha_mode)" = 1 ] || fail "alpha webm: no alpha_mode tag" ;;
  esac
}

case_alpha_prores_lossy() {
  "${HUEVIDEO_RERUN[@]}" prores.mov prores-lossy.mov 2>alpha-video.log || fail "alpha prores: $(cat alpha-video.log)"
  echo "compared: the codec and pixel format of prores-lossy.mov with prores, yuva444p12le"
  [ "$(entries prores-lossy.mov v:0 codec_name,pix_fmt | tr '\n' ,)" = prores,yuva444p12le, ] ||
    fail "alpha prores: $(entries prores-lossy.mov v:0 codec_name,pix_fmt | tr '\n' ,)"
}

# A container that cannot keep alpha: a line says it is not kept.
case_alpha_left_out() {
  "${HUEVIDEO_RERUN[@]}" animation.mov animation.mp4 2>alpha-video.log || fail "alpha mp4: $(cat alpha-video.log)"
  echo "compared: the messages \"$(cat alpha-video.log)\""
  grep -q "animation.mp4: the video's alpha is left out" alpha-video.log || fail "alpha mp4: not told: $(cat alpha-video.log)"
}

# A GIF decodes to bgra whether or not a pixel is see-through: an opaque one is no alpha video.
case_alpha_opaque_gif() {
  make -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 5 opaque.gif
  "${HUEVIDEO_RERUN[@]}" opaque.gif opaque.mkv 2>alpha-video.log || fail "opaque gif: $(cat alpha-video.log)"
  echo "compared: the codec of opaque.mkv with h264, and the messages \"$(cat alpha-video.log)\""
  [ "$(entries opaque.mkv v:0 codec_name)" = h264 ] || fail "opaque gif: $(entries opaque.mkv v:0 codec_name)"
  if grep -q alpha alpha-video.log; then fail "opaque gif: $(cat alpha-video.log)"; fi
}

# Alpha first used after the frames read ahead of the work: kept all the same.
case_alpha_late() {
  local keys="0:0,0 259:90,50"
  "${HUEVIDEO_RERUN[@]}" late-alpha.mov late-alpha.mkv --crf 0 --keys "$keys" 2>alpha-video.log ||
    fail "late alpha: $(cat alpha-video.log)"
  [ "$(entries late-alpha.mkv v:0 codec_name,pix_fmt | tr '\n' ,)" = ffv1,bgra, ] ||
    fail "late alpha: $(entries late-alpha.mkv v:0 codec_name,pix_fmt | tr '\n' ,)"
  ffmpeg -nostdin -v error -y -i late-alpha.mov $SW -f rawvideo -pix_fmt bgra alpha-in.bgra
  ffmpeg -nostdin -v error -y -i late-alpha.mkv $SW -f rawvideo -pix_fmt bgra alpha-out.bgra
  echo "compared: late-alpha.mkv with the model of late-alpha.mov in bgra, exactly"
  "$CHECK" --bits 32 64x48 "$keys" alpha-in.bgra alpha-out.bgra >/dev/null || fail "late alpha: pixels"
}

# ... and where the container cannot keep it the line comes once, at the end.
case_alpha_late_left_out() {
  "${HUEVIDEO_RERUN[@]}" late-alpha.mov late-alpha.mp4 --keys "0:0,0 259:90,50" 2>alpha-video.log ||
    fail "late alpha mp4: $(cat alpha-video.log)"
  echo "compared: the messages \"$(cat alpha-video.log)\""
  [ "$(grep -c "late-alpha.mp4: the video's alpha is left out" alpha-video.log)" = 1 ] ||
    fail "late alpha mp4: not told once: $(cat alpha-video.log)"
}

# Each value as a number, so that 34000/50000 and 17/25 are one.
side_values() {
  probe "$@" | awk -F= '/\// { split($2, q, "/"); printf "%s=%.5f ", $1, q[1] / q[2]; next }
    /max_content|max_average/ { printf "%s ", $0 }'
}
# OUTPUT: HDR10's mastering display and content light level kept.
case_hdr10() {
  local output=$1
  want=$(side_values -select_streams v -read_intervals %+#1 -show_frames -show_entries frame=side_data_list \
    -of default=nw=1 hdr10.mkv)
  [ -n "$want" ] || fail "hdr10: the fixture has no HDR10 metadata"
  "${HUEVIDEO_RERUN[@]}" hdr10.mkv $output 2>hdr10.log || { fail "$output: $(cat hdr10.log)"; return; }
  got=$(side_values -select_streams v -show_entries stream_side_data -of default=nw=1 $output)
  echo "compared: side data \"$got\" with \"$want\", the transfer, and the encoder's settings"
  [ "$(tr ' ' '\n' <<<"$got" | sort | xargs)" = "$(tr ' ' '\n' <<<"$want" | sort | xargs)" ] ||
    fail "$output: \"$got\", not \"$want\""
  [ "$(entries $output v:0 color_transfer)" = smpte2084 ] || fail "$output: $(entries $output v:0 color_transfer)"
  # The bitstream's own messages too (ffmpeg 5.1 reads no H.264 mastering SEI, x264's settings message says them)
  sei=$(grep -a -o 'mastering-display=[^ ]* cll=[0-9,]*' $output | awk 'NR == 1') || true
  [ "$sei" = "mastering-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50) cll=1000,400" ] ||
    fail "$output: x264 was given \"$sei\""
}

# INPUT OUTPUT, the field order ffprobe should say (an MP4 or a TS holds
# none of its own: the bitstream's; "input" for the input's), the top field
# first in each frame (1) or not (0), x264's word for it in its settings in
# the bitstream: the field order kept, frames coded as fields.
case_interlaced() {
  local input=$1 output=$2 order=$3 top=$4 x264=$5
  name="$input -> $output"
  [ "$order" != input ] || order=$(entries $input v:0 field_order)
  "${HUEVIDEO_RERUN[@]}" $input $output 2>interlaced.log || { fail "$name: $(cat interlaced.log)"; return; }
  # (a .ts lists its stream again under its programme)
  got=$(entries $output v:0 field_order | awk 'NR == 1')
  [ "$got" = "$order" ] || fail "$name: field order $got"
  fields=$(probe -select_streams v -show_entries frame=interlaced_frame,top_field_first -of csv=p=0 $output |
    awk -F, -v top=$top 'NF >= 2 && !($1 == 1 && $2 == top) { bad++ } NF >= 2 { n++ } END { print n + 0, bad + 0 }')
  said=$(grep -a -o 'interlaced=[a-z0-9]*' $output | sort -u | xargs)
  echo "compared: the field order $got with $order; (frames, not coded with the top field first $top) $fields with 20 0; x264's \"$said\""
  [ "$fields" = "20 0" ] || fail "$name: (frames, not coded with the top field first $top) $fields"
  [ "$said" = "interlaced=$x264" ] || fail "$name: x264 says $said"
}

# Fields of two colours in 4:2:0: each field's chroma rows are its own, in
# the conversions both ways (a frame converted whole comes 36 from the model
# here), and the frame rate is the input's, not one guessed from fields.
case_two_fields() {
  make -f lavfi -i "color=black:s=64x48:r=25,format=gbrp,geq=r='if(mod(Y\,2)\,40\,230)':g='if(mod(Y\,2)\,60\,30)':b='if(mod(Y\,2)\,220\,20)',scale=interl=1,format=yuv420p,setfield=tff" \
    -frames:v 4 -c:v libx264 -qp 0 -flags +ildct+ilme two-fields.mkv
  if ! "${HUEVIDEO_RERUN[@]}" two-fields.mkv two-fields-out.mkv --keys "0:30,20" --crf 0 2>two-fields.log; then
    fail "two fields: $(cat two-fields.log)"
    return
  fi
  for clip in two-fields two-fields-out; do
    ffmpeg -nostdin -v error -y -i $clip.mkv -vf scale=interl=1 $SW -f rawvideo -pix_fmt bgr24 $clip.bgr
  done
  echo "compared: two-fields-out.mkv with the model of two-fields.mkv, field by field, and the frame rate"
  "$CHECK" --within 2 64x48 "0:30,20" two-fields.bgr two-fields-out.bgr >/dev/null || fail "two fields: pixels"
  [ "$(entries two-fields-out.mkv v:0 avg_frame_rate)" = 25/1 ] ||
    fail "two fields: frame rate $(entries two-fields-out.mkv v:0 avg_frame_rate)"
}

# Attachments kept where the container can hold them...
case_attachment_kept() {
  "${HUEVIDEO_RERUN[@]}" attached.mkv attached-out.mkv 2>attached.log || fail "attached: $(cat attached.log)"
  rm -f font-back.ttf
  ffmpeg -nostdin -v quiet -dump_attachment:t:0 font-back.ttf -i attached-out.mkv || true
  echo "compared: the attachment of attached-out.mkv with font.ttf, and its tags"
  cmp -s font.ttf font-back.ttf || fail "attached: the attachment did not come back"
  [ "$(tags_of attached-out.mkv t:0 filename,mimetype | tr '\n' ' ')" = "font.ttf application/x-truetype-font " ] ||
    fail "attached: tags $(tags_of attached-out.mkv t:0 filename,mimetype | tr '\n' ' ')"
}

# ... a true reason where not.
case_attachment_left_out() {
  "${HUEVIDEO_RERUN[@]}" attached.mkv attached.mp4 2>attached.log || fail "attached mp4: $(cat attached.log)"
  echo "compared: the messages \"$(cat attached.log)\""
  grep -q 'stream 1 (attachment, ttf): left out, since a .mp4 file holds no attached files' attached.log ||
    fail "attached mp4: $(cat attached.log)"
}

# OUTPUT: the timecode track kept, and nothing said but what was written.
case_timecode_kept() {
  local output=$1
  "${HUEVIDEO_RERUN[@]}" timecode.mov $output 2>timecode.log || { fail "$output: $(cat timecode.log)"; return; }
  echo "compared: the timecode tracks of $output with one tmcd at 01:02:03:04, and the messages"
  [ "$(probe -show_entries stream=codec_tag_string:stream_tags=timecode -of csv=p=0 $output | grep -c '^tmcd,01:02:03:04$')" = 1 ] ||
    fail "$output: $(probe -show_entries stream=codec_tag_string:stream_tags=timecode -of csv=p=0 $output | tr '\n' ' ')"
  [ -z "$(awk '!/^huevideo: wrote /' timecode.log)" ] || fail "$output: $(cat timecode.log)"
}

case_timecode_as_tag() {
  "${HUEVIDEO_RERUN[@]}" timecode.mov timecode.mkv 2>timecode.log || fail "timecode mkv: $(cat timecode.log)"
  echo "compared: the video's timecode tag with 01:02:03:04, and the messages \"$(cat timecode.log)\""
  [ "$(tags_of timecode.mkv v:0 timecode)" = 01:02:03:04 ] || fail "timecode mkv: no timecode tag"
  grep -q 'stream 1 (data, tmcd): its timecode 01:02:03:04 kept as the video.s timecode tag, since a .mkv file has no timecode track' \
    timecode.log || fail "timecode mkv: $(cat timecode.log)"
}

# AC-3 5.1(side) into WebM: Opus in a layout it takes.
case_side51() {
  make -f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i "sine=duration=1,aformat=channel_layouts=5.1(side)" \
    -c:v libx264 -c:a ac3 side51.mkv
  "${HUEVIDEO_RERUN[@]}" side51.mkv side51.webm 2>side51.log || fail "side51: $(cat side51.log)"
  echo "compared: the sound of side51.webm with opus 6 5.1, and the messages \"$(cat side51.log)\""
  [ "$(entries side51.webm a:0 codec_name,channels,channel_layout | tr '\n' ' ')" = "opus 6 5.1 " ] ||
    fail "side51: $(entries side51.webm a:0 codec_name,channels,channel_layout | tr '\n' ' ')"
  grep -q 're-encoded as libopus (5.1(side) as 5.1)' side51.log || fail "side51: $(cat side51.log)"
}

# GIF: each frame on a palette of its own colours (under 256 colours a
# frame: exact), each frame at its time.
case_gif_few_colours() {
  make -f lavfi -i testsrc2=size=64x48:rate=25,format=rgb24 -frames:v 10 -c:v ffv1 few-colours.mkv
  render_and_check few-colours few-colours.mkv few-colours.gif 64x48 "0:0,0 9:90,50" 0.01 --keys "0:0,0 9:90,50" &&
    "$CHECK" 64x48 "0:0,0 9:90,50" few-colours-in.bgr few-colours-out.bgr >/dev/null || fail "few-colours: not exact"
  echo "compared: the frame times of few-colours.gif with ten at 0.04 s apart"
  [ "$(probe -select_streams v -show_entries frame=best_effort_timestamp_time -of csv=p=0 few-colours.gif | xargs)" = \
    "0.000000 0.040000 0.080000 0.120000 0.160000 0.200000 0.240000 0.280000 0.320000 0.360000" ] ||
    fail "few-colours: frame times $(probe -select_streams v -show_entries frame=best_effort_timestamp_time -of csv=p=0 few-colours.gif | xargs)"
}

# Some 800 colours a frame: 0.36 on one machine and 0.55 on another, where a
# fixed palette, dithered, comes 14: the palette and its dithering follow
# every rounding before them.
case_gif_many_colours() {
  make -f lavfi -i gradients=size=96x64:rate=25:nb_colors=4:seed=3,format=rgb24 -frames:v 5 -c:v ffv1 many-colours.mkv
  render_and_check many-colours many-colours.mkv many-colours.gif 96x64 "0:0,0 4:90,50" 1 --keys "0:0,0 4:90,50"
}

alpha_counts() { od -An -tu1 -v "$1" | awk '{ for (i = 1; i <= NF; i++) if (++n % 4 == 0) { if ($i < 128) low++; else high++ } }
  END { print low + 0, high + 0 }'; }
# Alpha becomes the transparent colour: pixels under half opaque, and only they.
case_gif_alpha() {
  "${HUEVIDEO_RERUN[@]}" alpha.apng see-through.gif 2>gif-alpha.log || fail "gif alpha: $(cat gif-alpha.log)"
  grep -q "alpha becomes GIF's transparent colour" gif-alpha.log || fail "gif alpha: not told: $(cat gif-alpha.log)"
  ffmpeg -nostdin -v error -y -i see-through.gif -f rawvideo -pix_fmt bgra gif-alpha-out.bgra
  ffmpeg -nostdin -v error -y -i alpha.apng -f rawvideo -pix_fmt bgra gif-alpha-in.bgra
  echo "compared: (clear, shown) pixels of see-through.gif, $(alpha_counts gif-alpha-out.bgra), with alpha.apng's, $(alpha_counts gif-alpha-in.bgra)"
  [ "$(alpha_counts gif-alpha-out.bgra)" = "$(alpha_counts gif-alpha-in.bgra)" ] ||
    fail "gif alpha: (clear, shown) $(alpha_counts gif-alpha-out.bgra), not $(alpha_counts gif-alpha-in.bgra)"
  od -An -tu1 -v gif-alpha-out.bgra | awk '{ for (i = 1; i <= NF; i++) if (++n % 4 == 0 && $i != 0 && $i != 255) bad++ }
    END { exit bad > 0 }' || fail "gif alpha: alpha other than clear or shown"
}

# acTL's plays (0: forever), GIF's NETSCAPE2.0 repeats, read from the files' own bytes
apng_plays() { od -An -tu1 -v "$1" | tr -s ' \n' ' ' | awk '{ for (i = 1; i <= NF - 11; i++)
  if ($i == 97 && $(i+1) == 99 && $(i+2) == 84 && $(i+3) == 76) { print $(i+8) * 16777216 + $(i+9) * 65536 + $(i+10) * 256 + $(i+11); exit } }'; }
gif_repeats() { od -An -tu1 -v "$1" | tr -s ' \n' ' ' | awk '{ for (i = 1; i <= NF - 14; i++)
  if ($i == 78 && $(i+1) == 69 && $(i+2) == 84 && $(i+3) == 83 && $(i+4) == 67 && $(i+5) == 65) { print $(i+13) + $(i+14) * 256; exit } }'; }
# PLAYS: loop counts kept, into APNG and into GIF.
case_loop_count() {
  local plays=$1
  make -f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 4 -plays $plays plays-$plays.apng
  "${HUEVIDEO_RERUN[@]}" plays-$plays.apng plays-$plays-out.apng 2>plays.log || fail "apng plays $plays: $(cat plays.log)"
  echo "compared: the plays of plays-$plays-out.apng with $plays, the repeats of plays-$plays.gif with $((plays == 0 ? 0 : plays - 1))"
  [ "$(apng_plays plays-$plays-out.apng)" = $plays ] || fail "apng plays $plays: $(apng_plays plays-$plays-out.apng)"
  "${HUEVIDEO_RERUN[@]}" plays-$plays.apng plays-$plays.gif 2>plays.log || fail "apng to gif $plays: $(cat plays.log)"
  [ "$(gif_repeats plays-$plays.gif)" = $((plays == 0 ? 0 : plays - 1)) ] || fail "apng to gif $plays: $(gif_repeats plays-$plays.gif)"
}

# Names outside ASCII.
case_names_outside_ascii() {
  cp one.mkv "影片 é.mkv"
  echo "compared: the status, and that résumé ビデオ.mp4 was written"
  "${HUEVIDEO_RERUN[@]}" "影片 é.mkv" "résumé ビデオ.mp4" 2>names.log && [ -s "résumé ビデオ.mp4" ] || fail "names: $(cat names.log)"
}

case_two_jobs_at_once() {
  "$HUEVIDEO" short-sound.mkv both-1.mp4 2>both-1.log &
  first=$!
  echo "compared: the status of two jobs run at once"
  "${HUEVIDEO_RERUN[@]}" long-sound.mkv both-2.mp4 2>both-2.log || fail "two at once, the second: $(cat both-2.log)"
  wait $first || fail "two at once, the first: $(cat both-1.log)"
}

# An existing output of the name existing.mp4, mode 600.
existing_output() {
  make -i one.mkv -c:v libx264 existing.mp4
  chmod 600 existing.mp4
}
# OPTIONS STATUS LINE (no terminal: standard input is /dev/null): an
# existing output replaced only with -y, the one line whole.
case_existing_kept() {
  local options=$1 status=$2 words=$3
  existing_output
  kept=$(sum_of existing.mp4)
  got=0
  # shellcheck disable=SC2086
  "${HUEVIDEO_RERUN[@]}" $options one.mkv existing.mp4 </dev/null 2>existing.log || got=$?
  echo "compared: the status $got with $status, the line \"$(cat existing.log)\", the file's sum"
  [ "$got" = "$status" ] || fail "existing [$options]: status $got, not $status: $(cat existing.log)"
  [ "$(cat existing.log)" = "huevideo: $words" ] || fail "existing [$options]: \"$(cat existing.log)\", not \"huevideo: $words\""
  [ "$(sum_of existing.mp4)" = "$kept" ] || fail "existing [$options]: the file was changed"
}

# Swapped names: the clip named as the output is kept.
case_swapped_names() {
  existing_output
  cp one.mkv swapped-clip.mkv
  kept_clip=$(sum_of swapped-clip.mkv)
  if "${HUEVIDEO_RERUN[@]}" existing.mp4 swapped-clip.mkv </dev/null 2>swapped.log; then fail "swapped: accepted"; fi
  echo "compared: the sum of swapped-clip.mkv before and after"
  [ "$(sum_of swapped-clip.mkv)" = "$kept_clip" ] || fail "swapped: the clip was overwritten"
}

# On a terminal (script gives the job one): asked once, "n" keeps, "y" replaces.
case_existing_on_terminal() {
  existing_output
  kept=$(sum_of existing.mp4)
  command -v script >/dev/null || { fail "terminal: no script(1) to give the job a terminal"; return; }
  printf 'n\n' | script -qec "'$HUEVIDEO' one.mkv existing.mp4" /dev/null >asked-no.log 2>&1 || true
  echo "compared: the question asked, the file's sum after \"n\" and after \"y\""
  grep -q 'existing.mp4 exists. Replace it? \[y/N\]' asked-no.log || fail "terminal: not asked: $(cat asked-no.log)"
  [ "$(sum_of existing.mp4)" = "$kept" ] || fail "terminal: replaced after \"n\""
  printf 'y\n' | script -qec "'$HUEVIDEO' one.mkv existing.mp4" /dev/null >asked-yes.log 2>&1 ||
    fail "terminal: \"y\" failed: $(cat asked-yes.log)"
  [ "$(sum_of existing.mp4)" != "$kept" ] || fail "terminal: not replaced after \"y\""
}

# OPTIONS ("" or -y): one that another program makes while the job runs is
# kept too; with -y it is replaced.
# The job reads its clip through a pipe that is held open until the other
# program has made the output, so that it cannot end before then (a job of
# one frame from a file may end between two looks for its temporary). The
# keys are given: the default ones need the clip's length, which a pipe
# cannot tell.
case_appeared() {
  local options=$1
  mkfifo appeared-in.mkv
  "$HUEVIDEO" $options --keys 0:0,0 appeared-in.mkv appeared.mp4 </dev/null 2>appeared.log &
  job=$!
  exec 7<>appeared-in.mkv
  cat one.mkv >&7
  wait_for "the job's temporary .appeared.mp4.part*" 10 'compgen -G ".appeared.mp4.part*" >/dev/null' || true
  echo theirs >appeared.mp4
  exec 7>&-
  got=0
  wait $job || got=$?
  echo "compared: the status $got, the output and the line \"$(cat appeared.log)\""
  if [ -z "$options" ]; then
    [ "$got" = 1 ] && [ "$(cat appeared.mp4)" = theirs ] &&
      [ "$(cat appeared.log)" = 'huevideo: appeared.mp4: output: appeared while the job ran; kept, give -y to replace it' ] ||
      fail "appeared: status $got, $(head -c 20 appeared.mp4 | tr -cd '[:print:]'): $(cat appeared.log)"
  else
    [ "$got" = 0 ] && [ "$(frames_of appeared.mp4)" = 1 ] || fail "appeared -y: status $got: $(cat appeared.log)"
  fi
  [ -z "$(compgen -G ".appeared.mp4.part*")" ] || fail "appeared [$options]: a temporary is left"
}

case_replaced_with_y() {
  existing_output
  "${HUEVIDEO_RERUN[@]}" -y -q one.mkv existing.mp4 2>replaced.log || fail "-y: $(cat replaced.log)"
  echo "compared: nothing said under -q, and the frames of the replaced existing.mp4 with 1"
  [ ! -s replaced.log ] || fail "-y -q: said $(cat replaced.log)"
  [ "$(frames_of existing.mp4)" = 1 ] || fail "-y: $(frames_of existing.mp4) frames"
}

# Names that look like protocols or patterns are the files they name.
case_names_with_colons() {
  cp one.mkv "12:30.mkv"
  echo "compared: the frames of take:2.mp4 with 1"
  "${HUEVIDEO_RERUN[@]}" "12:30.mkv" "take:2.mp4" 2>colon.log && [ "$(frames_of "file:take:2.mp4")" = 1 ] ||
    fail "colons: $(cat colon.log)"
}

case_names_with_patterns() {
  make -f lavfi -i testsrc2=size=40x30 -frames:v 1 -update 1 "file:shot%03d.png"
  [ -s "shot%03d.png" ] || fail "patterns: the fixture shot%03d.png was not made"
  echo "compared: that out%d.png was written under its own name"
  "${HUEVIDEO_RERUN[@]}" "shot%03d.png" "out%d.png" --keys "0:90,0" 2>pattern.log && [ -s "out%d.png" ] ||
    fail "patterns: $(cat pattern.log)"
  [ ! -e out1.png ] || fail "patterns: out%d.png was written as out1.png"
}

# NAME KEYS-THE-MODEL-TAKES KEYS-GIVEN: keys by time follow the clip's frame
# times (at 25 fps 1.2 s is frame 30).
case_keys_by_time() { render_and_check "$1" timed.mkv "$1.mkv" 64x48 "$2" 1 --keys "$3" --crf 0; }

# A variable frame rate (30 fps for a second, then 10): keys by time follow
# the frames' times, as the frei0r plug-in does in ffmpeg. Frame 30 is at
# 1.0 s, half way to 2.0 s but three quarters of the way to frame 40.
psnr_of() {
  ffmpeg -nostdin -i "$1" -i "$2" -lavfi "[0]format=rgb24[a];[1]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([^ ]*\).*/\1/p'
}
case_keys_vfr_as_frei0r() {
  [ -n "$RELEASE" ] && [ -f "$PLUGIN_DIR/huesatkeys.so" ] ||
    { fail "vfr: $PLUGIN_DIR/huesatkeys.so is missing: build the release tree (tools/build.sh)"; return; }
  make -f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 50 -vf "setpts='if(lt(N,30),N/30,1+(N-30)/10)/TB'" \
    -fps_mode passthrough -c:v libx264 -crf 0 -pix_fmt yuv444p vfr-lossless.mkv
  FREI0R_PATH="$PLUGIN_DIR" make -i vfr-lossless.mkv -fps_mode passthrough \
    -vf "frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|0\:0,0 2.0\:120,60|y'" \
    -c:v libx264 -crf 0 -pix_fmt yuv444p vfr-frei0r.mkv
  "${HUEVIDEO_RERUN[@]}" -q vfr-lossless.mkv vfr-seconds.mkv --keys "0:0,0 2.0:120,60" --crf 0 || fail "vfr seconds"
  "${HUEVIDEO_RERUN[@]}" -q vfr-lossless.mkv vfr-frames.mkv --keys "0:0,0 40:120,60" --crf 0 || fail "vfr frames"
  echo "compared: vfr-seconds.mkv with the frei0r plug-in's vfr-frei0r.mkv (PSNR inf), and vfr-frames.mkv (not inf)"
  # (the plug-in's frames reach it through ffmpeg's swscale, huevideo's through
  # zimg: 61 dB apart; a frame at another time's options is under 40 dB away)
  awk -v p="$(psnr_of vfr-seconds.mkv vfr-frei0r.mkv)" 'BEGIN { exit !(p == "inf" || p > 50) }' ||
    fail "vfr seconds: not the frei0r plug-in's frames (PSNR $(psnr_of vfr-seconds.mkv vfr-frei0r.mkv))"
  # and the comparison tells the two apart
  awk -v p="$(psnr_of vfr-frames.mkv vfr-frei0r.mkv)" 'BEGIN { exit !(p != "inf" && p < 50) }' ||
    fail "vfr: keys by frame gave the frames by time (PSNR $(psnr_of vfr-frames.mkv vfr-frei0r.mkv))"
}

# Frames that share one timestamp in a variable-rate clip (three pairs of
# them) get the options ffmpeg's frei0r filter gives them: both those of
# their one time. A key one millisecond after a shared time tells them apart.
case_keys_shared_times_as_frei0r() {
  [ -n "$RELEASE" ] && [ -f "$PLUGIN_DIR/huesatkeys.so" ] ||
    { fail "shared times: $PLUGIN_DIR/huesatkeys.so is missing: build the release tree (tools/build.sh)"; return; }
  make -f lavfi -i testsrc2=size=64x48:rate=30 -frames:v 100 \
    -vf "setpts='if(eq(N,20)+eq(N,50)+eq(N,70),(N-1)/30,N/30)/TB'" -fps_mode passthrough -c:v libx264 -crf 0 \
    -pix_fmt yuv444p shared.mkv
  local times
  times=$(probe -select_streams v -show_entries frame=best_effort_timestamp_time -of default=nw=1:nk=1 shared.mkv | sed -n 20,21p | xargs)
  check "the fixture's frames 19 and 20 share a time ($times)" '[ "$times" = "0.633000 0.633000" ]' || return 0
  FREI0R_PATH="$PLUGIN_DIR" make -i shared.mkv -fps_mode passthrough \
    -vf "frei0r=filter_name=huesatkeys:filter_params='0.5|0.5|0\:0,0 0.633\:0,0 0.634\:150,80|y'" -c:v ffv1 shared-frei0r.mkv
  "${HUEVIDEO_RERUN[@]}" -q shared.mkv shared-out.mkv --keys "0:0,0 0.633:0,0 0.634:150,80" --crf 0 ||
    { fail "shared times: huevideo failed"; return 0; }
  for clip in shared-frei0r shared-out; do
    ffmpeg -nostdin -v quiet -y -i $clip.mkv -fps_mode passthrough -f rawvideo -pix_fmt bgr24 $clip.bgr
  done
  # frames more than 16 levels apart anywhere (swscale's and zimg's conversions
  # come at most 6 apart here; another key time's options, 255)
  local apart
  apart=$(python3 - <<'PY'
a = open("shared-frei0r.bgr", "rb").read()
b = open("shared-out.bgr", "rb").read()
size = 64 * 48 * 3
far = [i for i in range(len(a) // size) if max(abs(p - q) for p, q in zip(a[i * size:(i + 1) * size], b[i * size:(i + 1) * size])) > 16]
print(len(a) // size, len(b) // size, " ".join(map(str, far)))
PY
)
  check "100 frames each, none apart from the plug-in's: \"$apart\"" '[ "$apart" = "100 100 " ]' || true
}

# Keys past the end said once.
case_keys_past_end() {
  "${HUEVIDEO_RERUN[@]}" timed.mkv past.mkv --keys "0:0,0 1.2:60,20 2s:0,0 90:10,10" 2>past.log || fail "past: $(cat past.log)"
  echo "compared: the messages \"$(cat past.log)\""
  [ "$(grep -c 'past the clip' past.log)" = 1 ] || fail "past: $(cat past.log)"
  grep -q 'timed.mkv: 2 keys, "2s:0,0" to "90:10,10", lie past the clip.s last frame (frame 39, at 1.56 s)' past.log ||
    fail "past: $(cat past.log)"
}

# A key list longer than a Windows command line.
case_long_key_list() {
  long_keys=$(seq 0 3999 | awk '{ printf "%d:%d,%d ", $1, ($1 % 50) - 25, ($1 % 20) - 10 }')
  [ "${#long_keys}" -gt 32767 ] || fail "long keys: the fixture is only ${#long_keys} characters"
  own_temporaries
  render_and_check long-keys timed.mkv long-keys.mkv 64x48 "$long_keys" 1 --keys "$long_keys" --crf 0 -q
  temporaries_left "long keys: a key list file"
}

# WORDS STATUS FIRST-LINE: the command line refused in one line and a
# pointer to --help, nothing written; --time only for pictures.
case_command_line() {
  local words=$1 status=$2 first=$3
  got=0
  # shellcheck disable=SC2086
  "${HUEVIDEO_RERUN[@]}" $words 2>words.log >/dev/null || got=$?
  echo "compared: the status $got with $status and the lines \"$(cat words.log)\""
  [ "$got" = "$status" ] || fail "[$words]: status $got, not $status: $(cat words.log)"
  [ "$(head -n 1 words.log)" = "$first" ] || fail "[$words]: \"$(head -n 1 words.log)\", not \"$first\""
  [ "$(sed -n 2p words.log)" = "Try 'huevideo --help' for more information." ] || fail "[$words]: $(cat words.log)"
  [ "$(wc -l <words.log)" = 2 ] || fail "[$words]: not two lines: $(cat words.log)"
  [ ! -e x.mp4 ] && [ ! -e x.png ] && [ ! -e x.mkv ] || fail "[$words]: a refused command line wrote x.mp4, x.png or x.mkv"
}

case_version_and_help() {
  echo "compared: --version's first word, and --help's -y"
  "$HUEVIDEO" --version | grep -q '^huevideo ' || fail "--version: $("$HUEVIDEO" --version)"
  "${HUEVIDEO_RERUN[@]}" --help | grep -q -- '-y ' || fail "--help lists no -y"
}

case_double_dash() {
  cp one.mkv ./-dash.mkv
  echo "compared: that -dash.mp4 was written"
  "${HUEVIDEO_RERUN[@]}" -q -- -dash.mkv -dash.mp4 2>dash.log && [ -s ./-dash.mp4 ] || fail "--: $(cat dash.log)"
}

# Standard input and output (-), whatever the container.
case_stdin() {
  own_temporaries
  "${HUEVIDEO_RERUN[@]}" - from-pipe.mp4 <with-sound.mp4 2>stdin.log || fail "stdin: $(cat stdin.log)"
  echo "compared: the frames and the sound of from-pipe.mp4 with with-sound.mp4's"
  [ "$(frames_of from-pipe.mp4)" = "$(frames_of with-sound.mp4)" ] || fail "stdin: $(frames_of from-pipe.mp4) frames"
  [ "$(entries from-pipe.mp4 a:0 codec_name)" = aac ] || fail "stdin: the sound was lost"
  temporaries_left "stdin: a private folder"
}

# KIND: a video to standard output in a container of that kind.
case_stdout() {
  local kind=$1
  own_temporaries
  "${HUEVIDEO_RERUN[@]}" with-sound.mp4 -f $kind - 2>stdout.log | cat >to-pipe.$kind || fail "stdout $kind: $(cat stdout.log)"
  echo "compared: the frames of to-pipe.$kind with with-sound.mp4's"
  [ "$(frames_of to-pipe.$kind)" = "$(frames_of with-sound.mp4)" ] || fail "stdout $kind: $(frames_of to-pipe.$kind) frames"
  temporaries_left "stdout $kind: a private folder"
}

case_stdout_picture() {
  own_temporaries
  "${HUEVIDEO_RERUN[@]}" alpha.png --format=png - 2>stdout.log | cat >to-pipe.png || fail "stdout png: $(cat stdout.log)"
  echo "compared: the pixel format of to-pipe.png with rgba"
  [ "$(entries to-pipe.png v:0 pix_fmt)" = rgba ] || fail "stdout png: $(entries to-pipe.png v:0 pix_fmt)"
}

# Nothing written out by a failed job, nothing left behind.
case_stdout_failed() {
  echo "not a video" >garbage.mp4
  own_temporaries
  if "${HUEVIDEO_RERUN[@]}" garbage.mp4 -f matroska - 2>stdout.log | cat >failed.mkv; then fail "stdout: garbage accepted"; fi
  echo "compared: the bytes written out, and the line \"$(cat stdout.log)\""
  [ ! -s failed.mkv ] || fail "stdout: a failed job wrote $(wc -c <failed.mkv) bytes"
  grep -q '^huevideo: garbage.mp4: demux' stdout.log || fail "stdout: $(cat stdout.log)"
  temporaries_left "stdout: a private folder"
}

case_stdin_failed() {
  own_temporaries
  if echo "not a video" | "${HUEVIDEO_RERUN[@]}" - x.mp4 2>stdin.log; then fail "stdin: garbage accepted"; fi
  echo "compared: the line \"$(cat stdin.log)\""
  grep -q '^huevideo: -: demux' stdin.log || fail "stdin: named $(cat stdin.log)"
  temporaries_left "stdin: a private folder"
}

# The progress bar fits a narrow terminal.
case_progress_bar() {
  command -v script >/dev/null || { fail "bar: no script(1) to give the job a terminal"; return; }
  make -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 90 -c:v libx264 -preset ultrafast bar.mkv
  script -qec "stty cols 36; '$HUEVIDEO' bar.mkv bar.mp4" /dev/null </dev/null >bar.log 2>&1 || fail "bar: $(cat bar.log)"
  # each redraw starts with a carriage return and ends by clearing the line
  tr '\r' '\n' <bar.log | sed 's/\x1b\[K//g' | grep '%' >bar.lines || true
  echo "compared: the $(wc -l <bar.lines) lines drawn with 35 columns, and the last with 100%"
  [ -s bar.lines ] || fail "bar: no progress drawn: $(cat bar.log)"
  awk 'length($0) > 35 { bad++ } END { exit bad > 0 }' bar.lines || fail "bar: wider than 35: $(awk 'length($0) > 35' bar.lines | head -n 2)"
  grep -q '100%' bar.lines || fail "bar: never at 100%: $(tail -n 2 bar.lines)"
}

# INPUT OUTPUT LINE: refusals, one line naming the input or output and the
# stage, compared whole; nothing written.
case_refused() {
  local input=$1 output=$2 words=$3
  case $input in
  empty.mkv)
    make -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 0 -c:v libx264 empty.mkv 2>/dev/null ||
      make -f lavfi -i sine=duration=1 -c:a aac empty.mkv ;;
  garbage.mp4) echo "not a video" >garbage.mp4 ;;
  esac
  case $output in
  readonly.mp4) touch readonly.mp4 && chmod a-w readonly.mp4 ;;
  folder.mp4) mkdir -p folder.mp4 ;;
  esac
  before=$(listing)
  if "${HUEVIDEO_RERUN[@]}" "$input" "$output" 2>refused.log; then fail "$input -> $output: accepted"; return; fi
  echo "compared: the line \"$(cat refused.log)\" with \"$words\", and the folder before and after"
  [ "$(grep -c . refused.log)" = 1 ] || fail "$input -> $output: not one line: $(cat refused.log)"
  [ "$(cat refused.log)" = "huevideo: $words" ] || fail "$input -> $output: \"$(cat refused.log)\", not \"huevideo: $words\""
  [ "$(listing)" = "$before" ] || fail "$input -> $output: left behind or changed: $(listing | tr '\n' ' ')"
  if [ "$output" = readonly.mp4 ] && [ -s readonly.mp4 ]; then fail "readonly: written"; fi
}

# Ctrl-C: the job ends nonzero, says so, and leaves nothing.
case_ctrl_c() {
  make -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 600 -c:v libx264 -preset ultrafast long.mkv
  before=$(listing)
  "$HUEVIDEO" long.mkv long-out.mp4 2>interrupted.log &
  job=$!
  # Mid-job: once frames are being written to the temporary. (A glob, not
  # ls | grep -q: under pipefail, ls killed by grep's early exit would read
  # as "not there yet".)
  wait_for "frames written to .long-out.mp4.part*" 20 \
    'for part in $(compgen -G ".long-out.mp4.part*"); do [ -s "$part" ] && break; done; [ -s "${part:-}" ]' || true
  signal_child INT "$job"
  status=0
  wait $job || status=$?
  echo "compared: the status $status, the messages \"$(cat interrupted.log)\", the folder before and after"
  [ "$status" -ne 0 ] || fail "Ctrl-C: exit status 0"
  grep -q 'interrupted by SIGINT' interrupted.log || fail "Ctrl-C: $(cat interrupted.log)"
  [ "$(listing)" = "$before" ] || fail "Ctrl-C: left behind: $(listing | tr '\n' ' ')"
}

# ---- The runner


if [ "$CASE" = fixtures ]; then
  rm -rf "$FIXTURES"
  mkdir -p "$FIXTURES"
  cd "$FIXTURES"
  pids=() names=()
  for recipe in $(declare -F | awk '$3 ~ /^fixture_/ { print $3 }'); do
    # (each in a folder of its own, so that no two write one name at once)
    mkdir "$recipe.d"
    (cd "$recipe.d" && "$recipe") >"$recipe.log" 2>&1 &
    pids+=($!) names+=("$recipe")
  done
  made=0
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      made=$((made + 1))
    else
      fail "${names[$i]#fixture_}: $(cat "${names[$i]}.log")"
    fi
  done
  for recipe in "${names[@]}"; do
    mv "$recipe.d"/* . 2>/dev/null || true
    rmdir "$recipe.d" 2>/dev/null || true
  done
  echo "media fixtures in $FIXTURES: $made of ${#names[@]} recipes made: $(ls | grep -v '\.log$' | tr '\n' ' ')"
  checks_result media.fixtures
  exit
fi

mapfile -t fields < <(row_fields "$CASE") || true
[ "${#fields[@]}" -ge 3 ] || { echo "media_cases: no case \"$CASE\" in $TABLE" >&2; exit 2; }
inputs=${fields[1]}
function=case_${fields[2]}
arguments=("${fields[@]:3}")
declare -F "$function" >/dev/null || { echo "media_cases: $CASE: no function $function" >&2; exit 2; }
WORK="$WIN32/e2e/media/$CASE"
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
echo "media.$CASE: $function$(printf ' "%s"' "${arguments[@]}" | cut -c1-200), in $WORK"
for input in $inputs; do
  [ "$input" != - ] || continue
  [ -f "$FIXTURES/$input" ] ||
    { echo "media.$CASE: the fixture $input is missing: run the media.fixtures test first" >&2; exit 1; }
  cp "$FIXTURES/$input" .
  echo "input: $input ($(stat -c %s "$input") bytes, made by media.fixtures)"
done
"$function" "${arguments[@]}"
if ! checks_result "media.$CASE"; then
  echo "rerun alone: ctest --test-dir $WIN32 -R '^media\\.$CASE\$' --output-on-failure"
  exit 1
fi
