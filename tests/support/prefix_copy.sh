# copy_prefix FROM TO: a Wine prefix of its own for a test case, a copy of
# the tree's (sourced by bash scripts). Wine writes no system DLL of a
# prefix it runs in, so those (most of a prefix's size) are linked, not
# copied; the rest, the registry among it, is the copy's own. The temporary
# folders are left empty: the cases running beside this one make and remove
# files there; so are the registry's temporaries reg*.tmp, through which the
# tree's server saves it. The desktop and server notes of the tree's prefix
# are not the copy's.
copy_prefix() {
  local from=$1 to=$2 shared
  local skip=(\( -path ./drive_c/windows/system32 -o -path ./drive_c/windows/syswow64 -o -path ./drive_c/windows/winsxs
    -o -path './drive_c/users/*/Temp/*' -o -path './reg*.tmp' \) -prune)
  [ -d "$from/drive_c/windows" ] || { echo "copy_prefix: $from is no Wine prefix" >&2; return 1; }
  mkdir "$to" &&
    (cd "$from" && find . -mindepth 1 "${skip[@]}" -o -type d -printf '%P\0' | (cd "$to" && xargs -0 -r mkdir -p)) &&
    (cd "$from" && find . -mindepth 1 "${skip[@]}" -o ! -type d -printf '%P\0' | xargs -0 -r cp -a --parents -t "$to") ||
    return 1
  for shared in system32 syswow64 winsxs; do
    [ ! -d "$from/drive_c/windows/$shared" ] || cp -al "$from/drive_c/windows/$shared" "$to/drive_c/windows/$shared" ||
      return 1
  done
  rm -f "$to"/.desktop-* "$to/.server-ready"
}
