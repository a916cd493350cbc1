#!/bin/sh
# Configures and builds both trees: build/win32 (hue.vft, Vft32.dll, the host
# program and the Wine tests) and build/native (the pure code, sanitized).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc)
GEN=""
command -v ninja >/dev/null 2>&1 && GEN="-G Ninja"

cmake -S "$ROOT" -B "$ROOT/build/win32" $GEN -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$ROOT/build/win32" -j "$JOBS"

if [ "${HUE_WIN32_ONLY:-0}" != 1 ]; then
  cmake -S "$ROOT" -B "$ROOT/build/native" $GEN -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
  cmake --build "$ROOT/build/native" -j "$JOBS"
fi
