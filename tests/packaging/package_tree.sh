#!/bin/bash
# The packages as a user gets them. tools/package.sh writes the .deb and
# the Windows .zip; the .deb holds exactly the documented tree and passes
# lintian without an error; the .zip holds exactly hue.vft (the win32
# tree's), the install note and the licence, and in a folder of its own the
# 64-bit plug-in (the win64 tree's) with the Shotcut and Kdenlive files and
# their install note. Then a DESTDIR install with
# another prefix, moved elsewhere, runs: its huevideo renders a picture
# through its own Windows side, in a Wine prefix made in the user's cache
# folder and nowhere in the tree, equal to the native pixel model; its
# vfhost and its plug-in (through melt and the installed MLT description)
# give the version CMake set.
#   package_tree.sh SOURCE_ROOT WIN32_BUILD NATIVE_BUILD RELEASE_BUILD WIN64_BUILD
set -euo pipefail
if [ $# -lt 5 ] || [ -z "$5" ]; then
  echo "package_tree: no win64 tree given (HUE_WIN64_BUILD_DIR): the .zip holds its plug-in; run tools/build.sh" >&2
  exit 1
fi
ROOT=$(cd "$1" && pwd)
WIN32=$(cd "$2" && pwd)
CHECK=$(cd "$3" && pwd)/bin/e2e_native_reference
WIN64=$(cd "$5" && pwd)
WORK=$WIN32/e2e/package_tree
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
fail() {
  echo "package_tree: $*" >&2
  exit 1
}
MULTIARCH=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
ARCH=$(dpkg --print-architecture)

HUE_WIN32_BUILD=$WIN32 HUE_WIN64_BUILD=$WIN64 HUE_JOBS=${HUE_JOBS:-4} "$ROOT/tools/package.sh" "$WORK/dist"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$ROOT/build/package/CMakeCache.txt")
DEB=dist/hue-vft_${VERSION}_$ARCH.deb
ZIP=dist/hue-vft-$VERSION-windows.zip
[ -f "$DEB" ] && [ -f "$ZIP" ] || fail "tools/package.sh wrote $(ls dist | xargs), not $DEB and $ZIP"
[ -z "$(find dist -name '.package.*')" ] || fail "tools/package.sh left its scratch folder in dist"

# The .deb: these files and no others (folders aside).
LC_ALL=C sort >expected-deb.txt <<EOF
./usr/bin/huevideo
./usr/lib/$MULTIARCH/hue/Vft32.dll
./usr/lib/$MULTIARCH/hue/hue.vft
./usr/lib/$MULTIARCH/hue/vfhost.exe
./usr/lib/$MULTIARCH/hue/wine-run
./usr/lib/$MULTIARCH/hue/wine_desktop_keeper.exe
./usr/lib/frei0r-1/huesatkeys.so
./usr/share/doc/hue-vft/changelog.gz
./usr/share/doc/hue-vft/copyright
./usr/share/kdenlive/effects/frei0r_huesatkeys.xml
./usr/share/man/man1/huevideo.1.gz
./usr/share/mlt-7/frei0r/filter_frei0r.huesatkeys.yml
./usr/share/shotcut/qml/filters/huesatkeys/icon.webp
./usr/share/shotcut/qml/filters/huesatkeys/meta.qml
./usr/share/shotcut/qml/filters/huesatkeys/ui.qml
EOF
dpkg-deb -c "$DEB" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort >deb.txt
diff -u expected-deb.txt deb.txt || fail "the .deb holds other files than the documented tree (above)"
dpkg-deb -f "$DEB" Depends | grep -q 'wine (>= ' || fail "the .deb does not depend on wine"
dpkg-deb -f "$DEB" Depends | grep -q 'wine32 (>= ' || fail "the .deb does not depend on wine32"
dpkg-deb -f "$DEB" Depends | grep -q 'libavformat' || fail "the .deb does not depend on FFmpeg's libraries"
# The README's examples run ffmpeg and melt; huevideo needs neither.
for suggested in ffmpeg melt; do
  dpkg-deb -f "$DEB" Suggests | tr -d ' ' | tr ',' '\n' | grep -qx "$suggested" ||
    fail "the .deb does not suggest $suggested (Suggests: $(dpkg-deb -f "$DEB" Suggests))"
done
cmp <(dpkg-deb --fsys-tarfile "$DEB" | tar -xO ./usr/lib/$MULTIARCH/hue/hue.vft) "$WIN32/bin/hue.vft" ||
  fail "the .deb's hue.vft is not the win32 tree's"

# lintian: no error (warnings are shown).
lintian --fail-on error "$DEB" 2>&1 | grep -v 'running with root privileges' | tee lintian.txt || true
if ! lintian --fail-on error "$DEB" >/dev/null 2>&1; then
  fail "lintian finds errors in $DEB"
fi

# The .zip: exactly the module, the note and the licence, and the editors'
# folder; the module the win32 tree's, never our stand-in Vft32.dll, the
# plug-in the win64 tree's, the editors' files those of editors/.
LC_ALL=C sort >expected-zip.txt <<EOF
INSTALL.txt
LICENSE.txt
hue.vft
shotcut-kdenlive-win64/
shotcut-kdenlive-win64/INSTALL.txt
shotcut-kdenlive-win64/huesatkeys.dll
shotcut-kdenlive-win64/kdenlive/
shotcut-kdenlive-win64/kdenlive/frei0r_huesatkeys.xml
shotcut-kdenlive-win64/shotcut/
shotcut-kdenlive-win64/shotcut/huesatkeys/
shotcut-kdenlive-win64/shotcut/huesatkeys/icon.webp
shotcut-kdenlive-win64/shotcut/huesatkeys/meta.qml
shotcut-kdenlive-win64/shotcut/huesatkeys/ui.qml
EOF
unzip -Z1 "$ZIP" | LC_ALL=C sort >zip.txt
diff -u expected-zip.txt zip.txt || fail "the .zip holds other files than documented (above)"
cmp <(unzip -p "$ZIP" shotcut-kdenlive-win64/huesatkeys.dll) "$WIN64/frei0r/huesatkeys.dll" ||
  fail "the .zip's huesatkeys.dll is not the win64 tree's"
for file in shotcut/huesatkeys/meta.qml shotcut/huesatkeys/ui.qml shotcut/huesatkeys/icon.webp \
  kdenlive/frei0r_huesatkeys.xml; do
  cmp <(unzip -p "$ZIP" "shotcut-kdenlive-win64/$file") "$ROOT/editors/$file" ||
    fail "the .zip's $file is not editors/$file"
done
unzip -p "$ZIP" shotcut-kdenlive-win64/INSTALL.txt | tr -d '\r' | cmp - "$ROOT/packaging/windows-editors-install.txt" ||
  fail "the .zip's editors' note is not packaging/windows-editors-install.txt"
cmp <(unzip -p "$ZIP" hue.vft) "$WIN32/bin/hue.vft" || fail "the .zip's hue.vft is not the win32 tree's"
unzip -p "$ZIP" LICENSE.txt | tr -d '\r' | cmp - "$ROOT/LICENSE" || fail "the .zip's licence is not LICENSE"

# A DESTDIR install with another prefix: its tree, with nothing written
# twice over DESTDIR, then moved away from where it was installed.
DESTDIR=$WORK/dest cmake --install "$ROOT/build/package" --prefix /opt/hue-test >/dev/null
(cd dest && find . -type f | LC_ALL=C sort) >installed.txt
sed -e "s#^\./usr/#./opt/hue-test/#" -e '/\/share\/doc\//d' -e 's/huevideo\.1\.gz$/huevideo.1/' expected-deb.txt | LC_ALL=C sort >expected-installed.txt
diff -u expected-installed.txt installed.txt || fail "cmake --install gives another tree (above)"
mv dest/opt/hue-test moved
(cd moved && find . -type f -printf '%p %s %T@\n' | LC_ALL=C sort) >moved-before.txt

# The moved huevideo, with its Wine prefix in the user's cache folder.
mkdir -p home
export HOME=$WORK/home XDG_CACHE_HOME=$WORK/home/cache
prefix=$XDG_CACHE_HOME/hue/wineprefix
stop_server() { WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; }
trap stop_server EXIT
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=96x64 -frames:v 1 -pix_fmt rgb24 picture.png
moved/bin/huevideo picture.png filtered.png --keys "0:90,40" >huevideo.txt 2>&1 || {
  cat huevideo.txt >&2
  fail "the moved huevideo did not run"
}
[ -f "$prefix/system.reg" ] || fail "no Wine prefix in the user's cache folder ($prefix)"
ffmpeg -nostdin -v error -i picture.png -f rawvideo -pix_fmt bgr24 picture.bgr
ffmpeg -nostdin -v error -i filtered.png -f rawvideo -pix_fmt bgr24 filtered.bgr
"$CHECK" 96x64 "0:90,40" picture.bgr filtered.bgr || fail "the moved huevideo's picture is not the model's"
(cd moved && find . -type f -printf '%p %s %T@\n' | LC_ALL=C sort) >moved-after.txt
diff -u moved-before.txt moved-after.txt || fail "running huevideo wrote into its installed tree (above)"

# One version everywhere: vfhost's, and the plug-in's as melt describes it
# from the installed MLT description.
# vfhost is not on the PATH once installed: the README's command for its
# version, run on the moved tree.
documented=$(grep -o '`/usr/lib/[^`]*/vfhost\.exe --version`' "$ROOT/README.md" | head -n 1 | tr -d '`')
[ -n "$documented" ] || fail "README.md gives no command for the installed vfhost's version"
on_moved=${documented//\/usr\//$WORK/moved/}
on_moved=${on_moved//x86_64-linux-gnu/$MULTIARCH}
# shellcheck disable=SC2086
said=$($on_moved | tr -d '\r') || fail "the README's $documented failed on the moved tree"
[ "$said" = "vfhost $VERSION" ] || fail "the README's $documented says \"$said\", not \"vfhost $VERSION\""
mkdir -p mlt-data/frei0r
for item in /usr/share/mlt-7/*; do
  [ "$(basename "$item")" = frei0r ] || ln -s "$item" mlt-data/
done
ln -s /usr/share/mlt-7/frei0r/* mlt-data/frei0r/ 2>/dev/null || true
ln -sf "$WORK/moved/share/mlt-7/frei0r/filter_frei0r.huesatkeys.yml" mlt-data/frei0r/
MLT_DATA=$WORK/mlt-data FREI0R_PATH=$WORK/moved/lib/frei0r-1 melt -query filter=frei0r.huesatkeys >query.txt 2>&1
grep -qx "title: Hue and Saturation Shift" query.txt || { cat query.txt >&2; fail "melt does not describe the filter"; }
grep -qx "version: ${VERSION%.*}" query.txt || fail "melt's description is not version ${VERSION%.*}"
echo "package_tree: $DEB and $ZIP as documented; the moved tree runs"
