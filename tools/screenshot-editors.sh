#!/bin/sh
# The filter in the editors people use, as a Debian user gets it: installs
# Debian's shotcut, kdenlive and pitivi and our .deb (tools/package.sh),
# starts each editor on a virtual display with a fresh settings folder, adds
# the filter to a clip of ffmpeg's test source, sets two key frames with
# xdotool (hue -90 and saturation -40 % at the first, +90 and +60 % at the
# second) and takes a screenshot of each (ImageMagick's import) at a frame
# between them:
#   docs/shotcut-filter.png   the panel and the key frames' curves in
#                             degrees and percent
#   docs/kdenlive-effect.png  the effect with its two key frames
#   docs/pitivi-effect.png    GStreamer's element in Pitivi, its properties
#                             (no key frames set: Pitivi shows 0..1 there)
#
#   tools/screenshot-editors.sh [DISPLAY_NUMBER]    (default 96)
#
# The clicks are placed for a 1600x1000 screen and the editors' first-start
# layouts of Debian 12 (Shotcut 22.12, Kdenlive 22.12, Pitivi 2021.05).
# Look at each picture before committing it. Not part of the
# tests: it installs packages system-wide and drives real windows.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
NUMBER=${1:-96}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

say() { printf '%s\n' "screenshot-editors: $*" >&2; }
die() { say "$*"; exit 1; }

say "installing the editors, xdotool, ImageMagick and Xvfb"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
  shotcut kdenlive pitivi gstreamer1.0-plugins-bad xdotool imagemagick xvfb dbus >/dev/null
say "building and installing the package"
"$ROOT/tools/package.sh"
DEB=$(ls "$ROOT"/dist/hue-vft_*.deb | tail -n 1)
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --reinstall "$DEB" >/dev/null

WORK=$(mktemp -d "${TMPDIR:-/tmp}/screenshot-editors.XXXXXX")
EDITOR_PID=""
Xvfb ":$NUMBER" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
cleanup() {
  [ -z "$EDITOR_PID" ] || kill -9 "$EDITOR_PID" 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
export DISPLAY=":$NUMBER"
sleep 1

ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x360:rate=25:duration=4 -c:v libx264 -pix_fmt yuv420p \
  "$WORK/clip.mp4"

# The screenshots the steps were placed on were taken at 1389x868 of the
# 1600x1000 screen; at X Y of those is the pixel at X*1.1519, Y*1.1519.
at() { python3 -c "print(round($1 * 1600 / 1389), round($2 * 1600 / 1389))"; }
click() { xdotool mousemove $(at "$1" "$2") click 1; sleep "${3:-1}"; }
# drag X1 Y1 X2 Y2: with a few steps between, as a hand moves.
drag() {
  xdotool mousemove $(at "$1" "$2") mousedown 1
  sleep 0.3
  for f in 0.25 0.5 0.75 0.95 1; do
    xdotool mousemove $(at "$(python3 -c "print($1 + ($3 - $1) * $f)")" "$(python3 -c "print($2 + ($4 - $2) * $f)")")
    sleep 0.3
  done
  xdotool mouseup 1
  sleep 2
}
# type_value X Y VALUE: a new value into the number field at X Y.
type_value() {
  xdotool mousemove $(at "$1" "$2") click --repeat "${4:-3}" 1
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 60 -- "$3"
  xdotool key Return
  sleep 1.5
}
# start_editor NAME TITLE COMMAND...: starts it with a fresh settings folder
# and waits for its main window; sizes it to the screen.
start_editor() {
  name=$1 title=$2
  shift 2
  mkdir -p "$WORK/$name-home"
  HOME="$WORK/$name-home" "$@" >"$WORK/$name.log" 2>&1 &
  EDITOR_PID=$!
  for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1) && [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "${window:-}" ] || die "$name: no window after 60 s (log: $WORK/$name.log)"
  sleep 5
  xdotool windowsize "$window" 1600 1000
  xdotool windowmove "$window" 0 0
  sleep 2
}
stop_editor() {
  # The editors ask about unsaved changes on a polite request.
  pkill -9 -P "$EDITOR_PID" 2>/dev/null || true
  kill -9 "$EDITOR_PID" 2>/dev/null || true
  EDITOR_PID=""
  sleep 1
}
shot() {
  xdotool mousemove 1590 990
  sleep 1
  import -window root "$1"
  say "wrote $1"
}

say "Shotcut"
start_editor shotcut "Untitled - Shotcut" shotcut "$WORK/clip.mp4"
click 689 45 2     # Filters
click 18 250 2     # + (add a filter)
xdotool type --delay 80 "hue"
sleep 2
click 120 231 3    # Hue and Saturation Shift
click 802 586      # to the first frame
click 484 302      # key frames for the hue shift
click 484 325      # and for the saturation shift
type_value 400 302 -90
type_value 400 325 -40
click 924 586 1.5  # to the last frame
type_value 400 302 90
type_value 400 325 60
click 452 665      # fit the key frames to the panel
drag 695 633 695 430  # the key frames' panel taller: both curves whole
click 590 360 2    # a frame between the two keys
shot "$ROOT/docs/shotcut-filter.png"
stop_editor

say "Kdenlive"
start_editor kdenlive "Untitled /" dbus-run-session kdenlive -qwindowgeometry 1600x1000+0+0
click 13 46 3      # add a clip
xdotool type --delay 30 "$WORK/clip.mp4"
xdotool key Return
sleep 4
click 757 423 2    # switch to the clip's profile (640x360, 25 fps)
drag 50 100 158 610  # the clip onto the first video track, at 0
click 205 404 1.5  # the effects list
click 200 66 0.5   # its search field
xdotool type --delay 80 "hue"
sleep 2
drag 110 131 168 610  # Hue and Saturation Shift onto the clip
click 168 625      # the clip, for its effect stack
click 1182 826 1.5 # the effect stack
type_value 1358 552 -90 2  # the first key, at 0: hue -90
type_value 1358 578 -40 2  # saturation -40 %
click 1300 497 1.5 # the effect's own time line, at 3 s
click 1095 526 1.5 # a key frame there
type_value 1358 552 90 2   # the second key: hue +90
type_value 1358 578 60 2   # saturation +60 %
click 1160 497 2   # a frame between the keys
shot "$ROOT/docs/kdenlive-effect.png"
stop_editor

say "Pitivi"
start_editor pitivi "Pitivi" dbus-run-session pitivi
click 30 18 8      # New (a project)
drag 462 254 700 600  # the libraries wider
click 169 64 2     # the effect library
drag 600 264 600 700  # the time line lower, the libraries taller
click 250 98 1     # its search field
xdotool type --delay 80 "saturation shift"
sleep 2
click 64 64 1      # the media library
xdotool key ctrl+i # import
sleep 3
xdotool key ctrl+l
xdotool type --delay 30 "$WORK/clip.mp4"
sleep 1
click 1131 794 5   # Add
click 80 190 1     # the clip
click 282 665 3    # onto the end of the time line
click 265 770 1.5  # the clip on the time line
click 169 64 1.5   # the effect library, still searching
xdotool mousemove $(at 160 145) click --repeat 2 --delay 120 1  # Hue And Saturation Shift onto the clip
sleep 3
click 489 470 2    # its properties
shot "$ROOT/docs/pitivi-effect.png"
stop_editor
