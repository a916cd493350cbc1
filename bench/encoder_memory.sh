#!/bin/bash
# The memory a video job takes at its peak, by encoder and frame size, beside
# ffmpeg's own encode of the same clip with the same encoder: each process's
# most resident (VmHWM, what a memory cgroup counts) and most address space
# (VmPeak, what ulimit -v counts: Wine's reservations and every thread's
# stack and malloc arena are there), and the whole job's most in its memory
# cgroup (anonymous and shared memory: the page cache it may drop is left
# out), beside what huevideo estimates before it starts (the note it writes
# with --loglevel info). The figures are the ones the estimate is fitted to.
#
#   bench/encoder_memory.sh [ENCODERS [SIZES]]
#     ENCODERS: any of x264 vp9 ffv1 prores (default all four)
#     SIZES:    WxH words (default 854x480 1280x720 1920x1080 3840x2160)
#   CORES=LIST (taskset's list, as 0-1) runs every job on those processors
#   alone: x264 makes threads by the processors it may run on.
#
# Runs as root: each job in a memory cgroup (first version) of its own.
# Builds nothing: it times build/release's huevideo and build/win32's host.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ENCODERS=${1:-x264 vp9 ffv1 prores}
CORES=${CORES:-}
SIZES=${2:-854x480 1280x720 1920x1080 3840x2160}
HUEVIDEO=$ROOT/build/release/bin/huevideo
export VFHOST_BUILD=$ROOT/build/win32
for tool in "$HUEVIDEO" "$VFHOST_BUILD/bin/vfhost.exe"; do
  [ -x "$tool" ] || [ -f "$tool" ] || { echo "encoder_memory: $tool is missing: run tools/build.sh" >&2; exit 1; }
done
[ "$(id -u)" = 0 ] || { echo "encoder_memory: each job runs in a memory cgroup of its own, which needs root" >&2; exit 1; }
[ -d /sys/fs/cgroup/memory ] || { echo "encoder_memory: no memory cgroup hierarchy (first version) at /sys/fs/cgroup/memory" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/encoder-memory.XXXXXX")
GROUP=/sys/fs/cgroup/memory/hue-encoder-memory-$$
export HUE_WINE_PREFIX=$WORK/prefix
cleanup() {
  WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null || true
  local pid
  for pid in $(cat "$GROUP/cgroup.procs" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
  for _ in $(seq 50); do [ ! -d "$GROUP" ] || rmdir "$GROUP" 2>/dev/null && break; sleep 0.2; done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir "$GROUP"
cd "$WORK"

mb() { echo $((($1 + 524288) >> 20)); }
kb_mb() { echo $((($1 + 512) >> 10)); }

# What each encoder is given: the clip huevideo reads, the output's name
# (huevideo chooses the encoder by it), ffmpeg's encoder options, and how
# many frames bring the encoder to its peak (x264's look-ahead holds 40,
# libvpx's 25; the intra-only codecs once the stages' queues are full).
clip_of() { case $1 in ffv1 | prores) echo alpha ;; *) echo plain ;; esac; }
output_of() { case $1 in x264) echo out.mkv ;; vp9) echo out.webm ;; ffv1) echo out.mkv ;; prores) echo out.mov ;; esac; }
ffmpeg_codec() {
  case $1 in
    x264) echo "-c:v libx264 -preset medium -crf 18" ;;
    vp9) echo "-c:v libvpx-vp9 -crf 18 -b:v 0" ;;
    ffv1) echo "-c:v ffv1 -pix_fmt bgra" ;;
    prores) echo "-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le" ;;
  esac
}
frames_of() { case $1 in x264) echo 60 ;; vp9) echo 36 ;; *) echo 40 ;; esac; }

make_clip() { # KIND SIZE FRAMES
  local name=$1-$2-$3.mkv
  [ -f "$name" ] && { echo "$name"; return; }
  if [ "$1" = alpha ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$2:rate=25,format=yuva420p" -frames:v "$3" -c:v ffv1 "$name"
  else
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$2:rate=25" -frames:v "$3" -pix_fmt yuv420p \
      -c:v libx264 -preset ultrafast -crf 10 "$name"
  fi
  echo "$name"
}

# The note's two figures, in MB ("? ?" where it wrote none).
estimate_of() {
  local line
  line=$(grep -a 'the job needs about' "$1" | head -1)
  [ -n "$line" ] || { echo "? ?"; return; }
  sed -e 's/.*needs about \([0-9.]*\) \([MG]B\) of memory and \([0-9.]*\) \([MG]B\) of address space.*/\1 \2 \3 \4/' <<<"$line" |
    awk '{ a = $1 * ($2 == "GB" ? 1024 : 1); b = $3 * ($4 == "GB" ? 1024 : 1); printf "%.0f %.0f\n", a, b }'
}

# measure COMMAND...: runs it in the group, polling every process there;
# prints "STATUS OWN_HWM OWN_PEAK HOST_HWM HOST_PEAK GROUP" (bytes; OWN is
# the command's own process, HOST the host program under Wine).
measure() {
  local pid own_hwm=0 own_peak=0 host_hwm=0 host_peak=0 group=0 status=0
  local pinned=()
  [ -z "$CORES" ] || pinned=(taskset -c "$CORES")
  bash -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$GROUP" "${pinned[@]}" "$@" >run.out 2>run.err &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    local p name hwm peak now
    for p in $(cat "$GROUP/cgroup.procs" 2>/dev/null); do
      name= hwm=0 peak=0
      { while read -r key value _; do
        case $key in Name:) name=$value ;; VmHWM:) hwm=$((value << 10)) ;; VmPeak:) peak=$((value << 10)) ;; esac
      done <"/proc/$p/status"; } 2>/dev/null || continue
      if [ "$p" = "$pid" ]; then
        ((hwm > own_hwm)) && own_hwm=$hwm
        ((peak > own_peak)) && own_peak=$peak
      elif [ "$name" = vfhost.exe ]; then
        ((hwm > host_hwm)) && host_hwm=$hwm
        ((peak > host_peak)) && host_peak=$peak
      fi
    done
    now=$(awk '$1 == "total_rss" || $1 == "total_shmem" { s += $2 } END { printf "%.0f", s }' "$GROUP/memory.stat")
    ((now > group)) && group=$now
    sleep 0.02
  done
  wait "$pid" || status=$?
  echo "$status $own_hwm $own_peak $host_hwm $host_peak $group"
}

# The prefix made once, outside the groups: a job's own Wine server starts
# in its group (as under a limit), but the prefix is not made there.
ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=64x48:rate=25 -frames:v 2 -pix_fmt yuv420p warm.mp4
"$HUEVIDEO" -q -y warm.mp4 warm.mkv
WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null || true

printf '%-7s %-10s %7s | %-32s | %-17s | %-11s | %s\n' encoder size frames \
  "huevideo MB: own rss/space" "host MB: rss/space" "group MB" "estimate MB: group/space | ffmpeg MB: rss/space"
for size in $SIZES; do
  for encoder in $ENCODERS; do
    frames=$(frames_of "$encoder")
    clip=$(make_clip "$(clip_of "$encoder")" "$size" "$frames")
    output=$(output_of "$encoder")
    rm -f "$output"
    # (under a ulimit -v far over its need, as a job under a limit runs:
    # malloc's arenas are then bounded, and its address space is the one
    # that a tighter limit must allow)
    read -r status hwm peak host_hwm host_peak group < <(measure bash -c 'ulimit -v 67108864 && exec "$0" "$@"' \
      "$HUEVIDEO" -y --loglevel info "$clip" "$output")
    estimate=$(estimate_of run.err)
    WINEPREFIX=$HUE_WINE_PREFIX wineserver -k 2>/dev/null || true
    [ "$status" = 0 ] || echo "encoder_memory: huevideo $clip $output: status $status: $(tail -1 run.err)" >&2
    rm -f "$output"
    # shellcheck disable=SC2046
    read -r fstatus fhwm fpeak _ _ _ < <(measure ffmpeg -nostdin -v error -y -i "$clip" $(ffmpeg_codec "$encoder") "$output")
    [ "$fstatus" = 0 ] || echo "encoder_memory: ffmpeg $clip $output: status $fstatus: $(tail -1 run.err)" >&2
    rm -f "$output"
    read -r need_group need_space <<<"$estimate"
    printf '%-7s %-10s %7s | %15s / %-14s | %7s / %-7s | %-11s | %7s / %-7s | %7s / %s\n' "$encoder" "$size" "$frames" \
      "$(mb "$hwm")" "$(mb "$peak")" "$(mb "$host_hwm")" "$(mb "$host_peak")" "$(mb "$group")" \
      "$need_group" "$need_space" "$(mb "$fhwm")" "$(mb "$fpeak")"
  done
done
