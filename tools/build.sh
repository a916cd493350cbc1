#!/bin/sh
# Configures and builds the trees the tests run, each from its preset
# (CMakePresets.json): build/win32 (hue.vft, Vft32.dll, the host program and
# the Wine tests), build/native (the core and the Linux front ends with their
# tests, sanitized), build/release (the Linux front ends as shipped, whose
# plug-in the real hosts load) and build/win64 (the frei0r plug-in for 64-bit
# Windows editors and the frei0r host that tests it under Wine).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc)
cd "$ROOT"

# A tree first configured before its compiler was installed keeps the empty
# optimisation flags of that failed run in its cache: start it again.
forget_failed_configure() {
  if [ -f "$1/CMakeCache.txt" ] && grep -q "^CMAKE_CXX_FLAGS_$2:STRING=\$" "$1/CMakeCache.txt"; then
    rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
  fi
}

forget_failed_configure "$ROOT/build/win32" RELEASE
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$JOBS"

if [ "${HUE_WIN32_ONLY:-0}" != 1 ]; then
  forget_failed_configure "$ROOT/build/native" RELWITHDEBINFO
  cmake --preset native >/dev/null
  cmake --build --preset native -j "$JOBS"
  forget_failed_configure "$ROOT/build/release" RELEASE
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$JOBS"
  forget_failed_configure "$ROOT/build/win64" RELEASE
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j "$JOBS"
fi
