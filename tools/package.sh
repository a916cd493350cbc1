#!/bin/sh
# Builds what it needs and writes the packages into dist/ (or OUTDIR):
#   hue-vft_VERSION_ARCH.deb       for Debian: huevideo with its Windows side
#                                  (run under Wine), the frei0r plug-in and its
#                                  Kdenlive, Shotcut and MLT descriptions
#   hue-vft-VERSION-windows.zip    for a Windows editor: hue.vft, an install
#                                  note and the licence (the editor has its own
#                                  Vft32.dll; ours is a stand-in, not shipped);
#                                  beside them, in shotcut-kdenlive-win64, the
#                                  64-bit frei0r plug-in huesatkeys.dll with its
#                                  Shotcut and Kdenlive files and install note
#
#   tools/package.sh [OUTDIR]
#
# The win32 tree is build/win32 (tools/build.sh), or HUE_WIN32_BUILD when
# that names one already built; the win64 tree likewise build/win64 or
# HUE_WIN64_BUILD; the native programs are built for shipping in
# build/package (Release, Debian's hardening flags, no sanitizers).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/dist}
NATIVE=$ROOT/build/package
JOBS=${HUE_JOBS:-$(nproc)}

say() { printf '%s\n' "package.sh: $*" >&2; }
die() { say "$*"; exit 1; }

for tool in dpkg-deb dpkg-shlibdeps fakeroot zip; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (tools/setup.sh installs it)"
done

if [ -n "${HUE_WIN32_BUILD:-}" ]; then
  WIN32=$HUE_WIN32_BUILD
else
  WIN32=$ROOT/build/win32
  say "building the win32 tree"
  HUE_WIN32_ONLY=1 "$ROOT/tools/build.sh" >/dev/null
fi
for file in hue.vft vfhost.exe Vft32.dll; do
  [ -f "$WIN32/bin/$file" ] || die "$WIN32/bin/$file is not built"
done
if [ -n "${HUE_WIN64_BUILD:-}" ]; then
  WIN64=$HUE_WIN64_BUILD
else
  WIN64=$ROOT/build/win64
  say "building the win64 tree"
  (cd "$ROOT" && cmake --preset win64 >/dev/null && cmake --build --preset win64 -j "$JOBS" >/dev/null)
fi
[ -f "$WIN64/frei0r/huesatkeys.dll" ] || die "$WIN64/frei0r/huesatkeys.dll is not built"

say "building the native programs in $NATIVE"
GEN=""
command -v ninja >/dev/null 2>&1 && GEN="-G Ninja"
# Debian's hardening flags, all of them (bind now, PIE, fortified calls),
# given on every configure so that an older cache cannot keep others.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
# shellcheck disable=SC2086
cmake -S "$ROOT" -B "$NATIVE" $GEN -DCMAKE_BUILD_TYPE=Release -DHUE_TESTS=OFF -DHUE_BENCH=OFF \
  -DCMAKE_C_FLAGS="$CPPFLAGS $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_INSTALL_PREFIX=/usr -DHUE_WIN32_BUILD="$WIN32" >/dev/null
cmake --build "$NATIVE" -j "$JOBS" >"$NATIVE/package-build.log" 2>&1 || {
  tail -n 30 "$NATIVE/package-build.log" >&2
  die "the native build failed"
}

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$NATIVE/CMakeCache.txt")
[ -n "$VERSION" ] || die "no version in $NATIVE/CMakeCache.txt"
CHANGELOG_VERSION=$(sed -n '1s/^hue-vft (\([^)]*\)).*/\1/p' "$ROOT/packaging/changelog")
[ "$CHANGELOG_VERSION" = "$VERSION" ] ||
  die "packaging/changelog starts at version $CHANGELOG_VERSION, the build is $VERSION: add its entry"
ARCH=$(dpkg --print-architecture)

# Everything is put together in a scratch folder and moved into OUT only
# when complete.
mkdir -p "$OUT"
WORK=$(mktemp -d "$OUT/.package.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

say "the .deb"
STAGE=$WORK/deb
DESTDIR=$STAGE cmake --install "$NATIVE" --strip >/dev/null
# The compilers' notes are no use in a shipped binary.
strip --remove-section=.comment --remove-section=.note "$STAGE/usr/bin/huevideo" \
  "$STAGE/usr/lib/frei0r-1/huesatkeys.so"
gzip -9n "$STAGE/usr/share/man/man1/huevideo.1"
DOC=$STAGE/usr/share/doc/hue-vft
mkdir -p "$DOC" "$STAGE/DEBIAN"
cp "$ROOT/packaging/copyright" "$DOC/copyright"
gzip -9n <"$ROOT/packaging/changelog" >"$DOC/changelog.gz"
chmod 644 "$DOC/copyright" "$DOC/changelog.gz"

# The shared libraries the two native binaries need, as Debian names them.
mkdir -p "$WORK/shlibs/debian"
printf 'Source: hue-vft\n\nPackage: hue-vft\nArchitecture: any\n' >"$WORK/shlibs/debian/control"
SHLIBS=$(cd "$WORK/shlibs" && dpkg-shlibdeps -O "$STAGE/usr/bin/huevideo" \
  "$STAGE/usr/lib/frei0r-1/huesatkeys.so" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$SHLIBS" ] || die "dpkg-shlibdeps found no libraries"

# wine32 is Multi-Arch: foreign, so the i386 package satisfies it on amd64.
{
  echo "Package: hue-vft"
  echo "Version: $VERSION"
  echo "Architecture: $ARCH"
  echo "Maintainer: The hue.vft developers <maintainers@hue-vft.example.org>"
  echo "Installed-Size: $(du -sk --exclude=DEBIAN "$STAGE" | cut -f1)"
  echo "Depends: $SHLIBS, wine (>= 8.0~), wine32 (>= 8.0~)"
  echo "Suggests: ffmpeg, kdenlive, shotcut, melt"
  echo "Section: video"
  echo "Priority: optional"
  echo "Homepage: https://hue-vft.example.org/"
  echo "Description: key-framed hue and saturation filter for video"
  echo " Turns every pixel's hue and raises or lowers its saturation in an"
  echo " integer HSV model that keeps each pixel's brightest channel, with the"
  echo " shifts key-framed over a clip's time."
  echo " ."
  echo " huevideo renders videos and pictures through the 32-bit Windows filter"
  echo " module hue.vft, run under Wine by its own host program. The same filter"
  echo " is a frei0r plug-in, huesatkeys, for ffmpeg and MLT, with descriptions"
  echo " that show it in Kdenlive and Shotcut with key frames in degrees and"
  echo " percent."
} >"$STAGE/DEBIAN/control"
(cd "$STAGE" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$STAGE/DEBIAN/md5sums"
DEB=hue-vft_${VERSION}_$ARCH.deb
fakeroot dpkg-deb --build -Zxz "$STAGE" "$WORK/$DEB" >/dev/null

say "the Windows .zip"
ZIPDIR=$WORK/zip
mkdir -p "$ZIPDIR"
cp "$WIN32/bin/hue.vft" "$ZIPDIR/hue.vft"
sed 's/$/\r/' "$ROOT/packaging/windows-install.txt" >"$ZIPDIR/INSTALL.txt"
sed 's/$/\r/' "$ROOT/LICENSE" >"$ZIPDIR/LICENSE.txt"
EDITORS=shotcut-kdenlive-win64
mkdir -p "$ZIPDIR/$EDITORS/shotcut/huesatkeys" "$ZIPDIR/$EDITORS/kdenlive"
cp "$WIN64/frei0r/huesatkeys.dll" "$ZIPDIR/$EDITORS/huesatkeys.dll"
sed 's/$/\r/' "$ROOT/packaging/windows-editors-install.txt" >"$ZIPDIR/$EDITORS/INSTALL.txt"
cp "$ROOT/editors/shotcut/huesatkeys/meta.qml" "$ROOT/editors/shotcut/huesatkeys/ui.qml" \
  "$ROOT/editors/shotcut/huesatkeys/icon.webp" "$ZIPDIR/$EDITORS/shotcut/huesatkeys/"
cp "$ROOT/editors/kdenlive/frei0r_huesatkeys.xml" "$ZIPDIR/$EDITORS/kdenlive/"
ZIP=hue-vft-$VERSION-windows.zip
(cd "$ZIPDIR" && zip -q -X -r "$WORK/$ZIP" hue.vft INSTALL.txt LICENSE.txt "$EDITORS")

mv -f "$WORK/$DEB" "$OUT/$DEB"
mv -f "$WORK/$ZIP" "$OUT/$ZIP"
say "wrote $OUT/$DEB and $OUT/$ZIP"
