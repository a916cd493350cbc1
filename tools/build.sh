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
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$JOBS"

if [ "${HUE_WIN32_ONLY:-0}" != 1 ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native -j "$JOBS"
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$JOBS"
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j "$JOBS"
fi
