#!/bin/bash
# How many compile jobs tools/build.sh gives each tree's build: every
# processor nproc counts, unless HUE_JOBS (first) or CMake's own
# CMAKE_BUILD_PARALLEL_LEVEL says fewer; a count that is not one is refused
# in one line before anything is configured. wine-run, which the win32 tree
# builds by a cmake --build of its own, takes the same count and is built
# alone first. The real tools/build.sh runs in a copy of the tree, with
# cmake and nproc stubs that record their calls.
#   build_sh_jobs.sh SOURCE_ROOT WORK_PARENT [CASE]   (CASE: one case alone, by name)
set -uo pipefail
SOURCE=$(cd "$1" && pwd)
mkdir -p "$2"
WORK=$(mktemp -d "$2/build_sh_jobs.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0

mkdir -p "$WORK/tree/tools" "$WORK/bin"
cp "$SOURCE/tools/build.sh" "$WORK/tree/tools/build.sh"
# cmake records "configure PRESET" or "build ARGUMENTS (level N)", N the
# CMAKE_BUILD_PARALLEL_LEVEL a build inside the build would take; nproc
# says 5.
cat >"$WORK/bin/cmake" <<'EOF'
#!/bin/sh
if [ "$1" = --build ]; then
  shift
  echo "build $* (level ${CMAKE_BUILD_PARALLEL_LEVEL:-none})" >>"$CALLS"
else
  echo "configure $2" >>"$CALLS"
fi
EOF
printf '#!/bin/sh\necho 5\n' >"$WORK/bin/nproc"
chmod +x "$WORK/bin/cmake" "$WORK/bin/nproc"

# The calls for the trees named: the win32 tree's wine-run (a build of its
# own inside the tree's) alone first, at the same count.
builds() {
  for tree in "$@"; do
    echo "configure $tree"
    [ "$tree" != win32 ] || echo "build --preset win32 -j $JOBS --target wine_run (level $JOBS)"
    echo "build --preset $tree -j $JOBS (level $JOBS)"
  done
}

# name | the environment | status | the builds, or the one line said
while IFS='|' read -r name environment status expected; do
  [ -n "$name" ] || continue
  [ -z "${3:-}" ] || [ "$3" = "$name" ] || continue
  export CALLS="$WORK/$name.calls"
  : >"$CALLS"
  said=$(env -u HUE_JOBS -u CMAKE_BUILD_PARALLEL_LEVEL -u HUE_WIN32_ONLY PATH="$WORK/bin:$PATH" \
    $environment sh "$WORK/tree/tools/build.sh" 2>&1 >/dev/null)
  got=$?
  if [ "$status" = 0 ]; then
    JOBS=${expected%% *}
    want=$(eval "builds ${expected#* }")
    what=$(cat "$CALLS")
  else
    want=$expected
    what="$said$(sed 's/^/ and ran cmake: /' "$CALLS")"
  fi
  if [ "$got" != "$status" ] || [ "$what" != "$want" ]; then
    echo "FAIL $name (${environment:-no variables}): status $got (expected $status)" >&2
    printf '  expected: %s\n  got:      %s\n' "$(echo $want)" "$(echo $what)" >&2
    echo "  alone: bash $0 $1 $2 $(printf %q "$name")" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done <<'EOF'
every processor by default||0|5 win32 native release win64
HUE_JOBS|HUE_JOBS=3|0|3 win32 native release win64
CMake level|CMAKE_BUILD_PARALLEL_LEVEL=6|0|6 win32 native release win64
HUE_JOBS before CMake level|HUE_JOBS=2 CMAKE_BUILD_PARALLEL_LEVEL=6|0|2 win32 native release win64
an empty HUE_JOBS is unset|HUE_JOBS=|0|5 win32 native release win64
the win32 tree alone|HUE_WIN32_ONLY=1 HUE_JOBS=4|0|4 win32
a word|HUE_JOBS=many|2|build.sh: HUE_JOBS or CMAKE_BUILD_PARALLEL_LEVEL: 'many' is not a count of jobs
none|HUE_JOBS=0|2|build.sh: HUE_JOBS or CMAKE_BUILD_PARALLEL_LEVEL: '0' is not a count of jobs
a negative count|CMAKE_BUILD_PARALLEL_LEVEL=-1|2|build.sh: HUE_JOBS or CMAKE_BUILD_PARALLEL_LEVEL: '-1' is not a count of jobs
EOF
[ "$failures" = 0 ] || { echo "build_sh_jobs: $failures of the cases failed" >&2; exit 1; }
