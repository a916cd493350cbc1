#!/bin/sh
# Configures and builds the trees the tests run, each from its preset
# (CMakePresets.json): build/win32 (hue.vft, Vft32.dll, the host program and
# the Wine tests), build/native (the core and the Linux front ends with their
# tests, sanitized), build/release (the Linux front ends as shipped, whose
# plug-in the real hosts load) and build/win64 (the frei0r plug-in for 64-bit
# Windows editors and the frei0r host that tests it under Wine).
#
# It compiles on every processor it may use (nproc), as a user building on
# their own machine expects; the trees are built one after the other and no
# test runs it, so it never runs beside its own tests. On a machine shared
# with others, or while tests run in another shell, give it fewer:
# HUE_JOBS=N (as tools/package.sh), or CMake's own
# CMAKE_BUILD_PARALLEL_LEVEL=N.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=${HUE_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
case $JOBS in
  '' | *[!0-9]* | 0*) echo "build.sh: HUE_JOBS or CMAKE_BUILD_PARALLEL_LEVEL: '$JOBS' is not a count of jobs" >&2; exit 2 ;;
esac
# The win32 tree builds wine-run as a project of its own, by a cmake --build
# inside one of its steps, which takes its count from here: ninja cannot
# share its own with it, so it is built first, alone, and the two never run
# side by side (up to twice the jobs).
export CMAKE_BUILD_PARALLEL_LEVEL="$JOBS"
cd "$ROOT"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$JOBS" --target wine_run
cmake --build --preset win32 -j "$JOBS"

if [ "${HUE_WIN32_ONLY:-0}" != 1 ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native -j "$JOBS"
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$JOBS"
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j "$JOBS"
fi
