# Shell helpers of the host tests, sourced: the start of a test, and raw
# bgr24 clips compared frame by frame, the first differing pixel named on
# failure.

# host_test_start NAME WIN32_BUILD RELEASE_BUILD: checks that the release tree
# has built the plug-in, puts it on FREI0R_PATH and moves into an empty
# working folder of the win32 tree's; sets WIN32 and NATIVE.
host_test_start() {
  WIN32=$2
  NATIVE=$3 # the tree that built the plug-in
  if [ ! -f "$NATIVE/frei0r/huesatkeys.so" ]; then
    echo "$1: $NATIVE/frei0r/huesatkeys.so is missing: build the release tree (tools/build.sh) first" >&2
    exit 1
  fi
  export FREI0R_PATH="$NATIVE/frei0r"
  rm -rf "$WIN32/e2e/frei0r_$1"
  mkdir -p "$WIN32/e2e/frei0r_$1"
  cd "$WIN32/e2e/frei0r_$1"
}

# same_frames NAME A B WIDTH HEIGHT: A and B hold the same frames.
same_frames() {
  _name=$1 _a=$2 _b=$3 _width=$4 _height=$5
  _frame=$((_width * _height * 3))
  _sizeA=$(wc -c <"$_a") _sizeB=$(wc -c <"$_b")
  if [ "$_sizeA" -eq 0 ] || [ $((_sizeA % _frame)) -ne 0 ] || [ "$_sizeA" -ne "$_sizeB" ]; then
    echo "$_name: $_a has $_sizeA bytes and $_b $_sizeB; frames of ${_width}x$_height have $_frame" >&2
    return 1
  fi
  _at=$(cmp "$_a" "$_b" | sed -n 's/.* byte \([0-9]*\).*/\1/p')
  if [ -n "$_at" ]; then
    _at=$((_at - 1))
    _k=$((_at / _frame)) _pixel=$(((_at % _frame) / 3))
    _pos=$((_k * _frame + _pixel * 3))
    echo "$_name: frame $_k differs first at pixel ($((_pixel % _width)), $((_pixel / _width))):" \
      "bgr $(od -An -tu1 -j "$_pos" -N3 "$_a" | xargs) against $(od -An -tu1 -j "$_pos" -N3 "$_b" | xargs)" >&2
    return 1
  fi
  echo "$_name: $((_sizeA / _frame)) frames ${_width}x$_height the same"
}

# frame_of CLIP K WIDTH HEIGHT OUT: frame K of a raw bgr24 clip.
frame_of() {
  dd if="$1" of="$5" bs=$(($3 * $4 * 3)) skip="$2" count=1 status=none
}
