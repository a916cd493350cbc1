#!/bin/sh
# The frei0r plug-in built for 64-bit Windows (huesatkeys.dll of the win64
# tree), loaded under 64-bit Wine by our frei0r host as Windows editors load
# it (LoadLibrary, f0r_init, the infos, f0r_update on several threads, each
# with its own instance), against the native pixel model: constant shifts,
# shifts in degrees and percent, a key list in seconds, a bad key list.
#   win64_host.sh WORK_BUILD WIN64_BUILD NATIVE_BUILD
set -eu
. "$(cd "$(dirname "$0")" && pwd)/host_test.sh"
WIN64=$(cd "$2" && pwd)
CHECK=$(cd "$3" && pwd)/bin/e2e_native_reference
for file in "$WIN64/frei0r/huesatkeys.dll" "$WIN64/bin/frei0r_host.exe" "$CHECK"; do
  [ -f "$file" ] || { echo "win64_host: $file is not built (tools/build.sh)" >&2; exit 1; }
done
rm -rf "$1/e2e/frei0r_win64_host"
mkdir -p "$1/e2e/frei0r_win64_host"
cd "$1/e2e/frei0r_win64_host"
# The win64 tree's own prefix, made by the fixture before this test.
export WINEPREFIX="$WIN64/wineprefix" WINEDEBUG=-all
[ -f "$WINEPREFIX/system.reg" ] || { echo "win64_host: no prefix $WINEPREFIX (win64_prefix.sh make)" >&2; exit 1; }
machine=$(od -An -tx1 -j "$(($(od -An -tu4 -j 60 -N4 "$WIN64/frei0r/huesatkeys.dll") + 4))" -N2 \
  "$WIN64/frei0r/huesatkeys.dll" | tr -d ' ')
[ "$machine" = 6486 ] || { echo "win64_host: huesatkeys.dll is for machine $machine, not x86-64 (6486)" >&2; exit 1; }
# What an editor's folder gives it: no DLL but Windows' own (every runtime
# linked in), and the nine frei0r entry points exported, nothing else.
imports=$(x86_64-w64-mingw32-objdump -p "$WIN64/frei0r/huesatkeys.dll" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  LC_ALL=C sort | xargs)
[ "$imports" = "KERNEL32.dll msvcrt.dll" ] ||
  { echo "win64_host: huesatkeys.dll imports $imports, not only KERNEL32.dll and msvcrt.dll" >&2; exit 1; }
exports=$(x86_64-w64-mingw32-objdump -p "$WIN64/frei0r/huesatkeys.dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | LC_ALL=C sort | xargs)
want="f0r_construct f0r_deinit f0r_destruct f0r_get_param_info f0r_get_param_value f0r_get_plugin_info f0r_init f0r_set_param_value f0r_update"
[ "$exports" = "$want" ] || { echo "win64_host: huesatkeys.dll exports \"$exports\", not \"$want\"" >&2; exit 1; }
echo "huesatkeys.dll: x86-64, imports $imports, exports the nine frei0r entry points"

# host NAME SIZE FRAMES THREADS SETTING...: the clip NAME-in.rgba through the
# plug-in into NAME-out.rgba; what the host printed in NAME.txt, what the
# plug-in said in NAME-stderr.txt.
host() {
  name=$1 size=$2 frames=$3 threads=$4
  shift 4
  timeout 120 wine "$WIN64/bin/frei0r_host.exe" "$WIN64/frei0r/huesatkeys.dll" "$size" "$frames" "$threads" \
    "$name-in.rgba" "$name-out.rgba" "$@" </dev/null >"$name.txt" 2>"$name-stderr.txt" || {
    echo "$name: the host failed (status $?):" >&2
    cat "$name.txt" "$name-stderr.txt" >&2
    exit 1
  }
}
# against_model NAME SIZE KEYS: NAME-out.rgba holds the model's frames for
# NAME-in.rgba with KEYS (times in frames).
against_model() {
  ffmpeg -nostdin -v error -f rawvideo -pix_fmt rgba -s "$2" -i "$1-in.rgba" -f rawvideo -pix_fmt bgra "$1-in.bgra"
  ffmpeg -nostdin -v error -f rawvideo -pix_fmt rgba -s "$2" -i "$1-out.rgba" -f rawvideo -pix_fmt bgra "$1-out.bgra"
  if "$CHECK" --bits 32 "$2" "$3" "$1-in.bgra" "$1-out.bgra" >"$1-check.txt" 2>&1; then
    echo "$1: $(sed -n '$p' "$1.txt"), the model's with $3"
  else
    echo "$1: not the model's frames with $3:" >&2
    cat "$1-check.txt" >&2
    exit 1
  fi
}
# clip NAME SIZE FRAMES: ffmpeg's test source with a changing alpha, RGBA.
clip() {
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=$2:rate=25,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(X*7+Y*3,256)'" \
    -frames:v "$3" -f rawvideo -pix_fmt rgba "$1-in.rgba"
}
quiet() {
  if [ -s "$1-stderr.txt" ]; then
    echo "$1: the plug-in said something:" >&2
    cat "$1-stderr.txt" >&2
    exit 1
  fi
}

clip constant 333x41 8
host constant 333x41 8 4 0=0.75 1=0.7
quiet constant
# What the editors read of the plug-in, as the host printed it.
expected='name: Hue and Saturation Shift
frei0r version: 1
colour model: 1
parameters: 6
parameter 0: Hue shift (type 1)
parameter 1: Saturation shift (type 1)
parameter 2: Keys (type 4)
parameter 3: Time in milliseconds (type 0)
parameter 4: Hue in degrees (type 1)
parameter 5: Saturation in percent (type 1)'
info=$(sed '$d' constant.txt | tr -d '\r')
if [ "$info" != "$expected" ]; then
  echo "constant: the plug-in's info is not as the editors expect it:" >&2
  printf '%s\n--- expected:\n%s\n' "$info" "$expected" >&2
  exit 1
fi
echo "info: the plug-in's name and its 6 parameters as expected"
against_model constant 333x41 "0:90,40"

clip degrees 64x48 4
host degrees 64x48 4 3 4=-90.9 5=40.9
quiet degrees
against_model degrees 64x48 "0:-90,40"

# Keys in seconds, frame k at k / 25 s: 0.2 s is frame 5, 1 s frame 25.
clip keys 64x48 30
host keys 64x48 30 4 "2=0.2:-10,-10 0.6:120,40 0.6:-120,-40 1:60,100"
quiet keys
against_model keys 64x48 "5:-10,-10 15:120,40 15:-120,-40 25:60,100"

# A bad key list set by four instances on four threads, before every frame:
# one line for the process, and the frames follow the two shifts.
clip bad 64x48 6
host bad 64x48 6 4 0=0.75 1=0.7 "2=0:0,0 1.5:200,0"
said=$(tr -d '\r' <bad-stderr.txt)
want='huesatkeys: parameter Keys "0:0,0 1.5:200,0": key "1.5:200,0": the hue shift must be a whole number -180..180; frames follow Hue shift and Saturation shift'
if [ "$said" != "$want" ]; then
  printf 'bad: expected the one line\n  %s\ngot:\n%s\n' "$want" "$said" >&2
  exit 1
fi
against_model bad 64x48 "0:90,40"
