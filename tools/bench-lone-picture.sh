#!/bin/bash
# A lone 1920x1080 picture through huevideo, as a user's first job of the
# day runs it (Wine's server stopped: the job's wine-run starts it, its
# services and the desktop keeper) and as a job of a batch (the server
# warm), beside ImageMagick's `convert -modulate` and ffmpeg's plain PNG to
# PNG on the same picture; and Wine's own floor, a Windows program that does
# nothing, lone and warm, through wine-run and under plain wine.
# Interleaved rounds (each round runs each once, in the same order); each
# figure is the median of ROUNDS rounds (default 7): wall seconds and the
# processor seconds (user + system) of the command and everything it waited
# for. The server's and its services' own time is not the job's process
# tree and is not counted; for the lone job it is printed apart (the
# services' start, paid once per server).
#   tools/bench-lone-picture.sh
# Uses the Release trees build/win32 and build/release (tools/build.sh).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${ROUNDS:-7}
BUILD=$ROOT/build/win32
HUEVIDEO=$ROOT/build/release/bin/huevideo
for tool in ffmpeg convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench-lone-picture: $tool is not installed" >&2; exit 1; }
done
[ -x "$HUEVIDEO" ] && [ -x "$BUILD/wine-run" ] || { echo "bench-lone-picture: build first (tools/build.sh)" >&2; exit 1; }
WORK=$(mktemp -d /dev/shm/bench-lone-picture.XXXXXX)
# A prefix of the benchmark's own (a copy of the tree's), so that no test's
# server is stopped.
export HUE_WINE_PREFIX=$WORK/prefix
stop_wine() {
  WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -k 2>/dev/null || :
  WINEPREFIX=$HUE_WINE_PREFIX timeout 30 wineserver -w 2>/dev/null || :
}
trap 'stop_wine; rm -rf "$WORK"' EXIT
cp -a "$BUILD/wineprefix" "$HUE_WINE_PREFIX"
rm -f "$HUE_WINE_PREFIX"/.desktop-*
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 -pix_fmt rgb24 "$WORK/picture.png"
# Hue +37 degrees, saturation -25 %; ImageMagick's hue is 100 + degrees * 100 / 180.
job_huevideo() { "$HUEVIDEO" -y --keys 0:37,-25 "$WORK/picture.png" "$WORK/out-hue.png"; }
job_convert() { convert "$WORK/picture.png" -modulate 100,75,120.56 "$WORK/out-im.png"; }
job_ffmpeg() { ffmpeg -nostdin -v error -y -i "$WORK/picture.png" "$WORK/out-ff.png"; } # the same PNG work, no filter
# Wine's own floor: a Windows program that does nothing, through wine-run
# and under plain wine (which the boot of a stopped server costs alike).
job_empty() { "$BUILD/wine-run" "$BUILD/bin/empty_process.exe"; }
job_empty_plain() {
  WINEPREFIX=$HUE_WINE_PREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    LC_ALL=zh_TW.UTF-8 wine "$BUILD/bin/empty_process.exe"
}

declare -A WALL CPU
measure() { # LABEL FUNCTION: one timed run, its figures appended to LABEL's
  local wall user sys
  /usr/bin/time -o "$WORK/time.txt" -f "%e %U %S" \
    bash -c "$(declare -f "$2"); HUEVIDEO=$HUEVIDEO WORK=$WORK BUILD=$BUILD; $2" >/dev/null 2>&1
  read -r wall user sys <"$WORK/time.txt"
  WALL[$1]+="$wall "
  CPU[$1]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }') "
}
median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
server_seconds() { # the processor seconds of the prefix's Wine processes so far (server, services, keeper)
  local pid total=0
  for pid in $(pgrep -f 'wineserver|\.exe'); do
    grep -qzxF "WINEPREFIX=$HUE_WINE_PREFIX" "/proc/$pid/environ" 2>/dev/null || continue
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
  done
  awk -v t="$total" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }'
}
SERVICES=""
for ((r = 0; r < ROUNDS; r++)); do
  stop_wine
  measure lone job_huevideo
  SERVICES+="$(server_seconds) "
  measure warm job_huevideo
  measure convert job_convert
  measure ffmpeg job_ffmpeg
  stop_wine
  measure empty-lone job_empty
  measure empty-warm job_empty
  stop_wine
  measure empty-plain-wine-lone job_empty_plain
  measure empty-plain-wine-warm job_empty_plain
done
echo "processors: $(nproc) ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')); load now: $(cut -d' ' -f1-3 /proc/loadavg)"
for label in lone warm convert ffmpeg empty-lone empty-warm empty-plain-wine-lone empty-plain-wine-warm; do
  echo "picture job=$label size=1920x1080 wall=$(median <<<"${WALL[$label]}") cpu=$(median <<<"${CPU[$label]}")"
done
echo "picture job=lone wine-server-and-services cpu=$(median <<<"$SERVICES") (apart from the job's own)"
