#!/bin/sh
# Configures and builds both trees: build/win32 (hue.vft, Vft32.dll, the host
# program and the Wine tests) and build/native (the pure code, sanitized).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc)
GEN=""
command -v ninja >/dev/null 2>&1 && GEN="-G Ninja"

# A tree first configured before its compiler was installed keeps the empty
# optimisation flags of that failed run in its cache: start it again.
forget_failed_configure() {
  if [ -f "$1/CMakeCache.txt" ] && grep -q "^CMAKE_CXX_FLAGS_$2:STRING=\$" "$1/CMakeCache.txt"; then
    rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
  fi
}

forget_failed_configure "$ROOT/build/win32" RELEASE
cmake -S "$ROOT" -B "$ROOT/build/win32" $GEN -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$ROOT/build/win32" -j "$JOBS"

if [ "${HUE_WIN32_ONLY:-0}" != 1 ]; then
  forget_failed_configure "$ROOT/build/native" RELWITHDEBINFO
  cmake -S "$ROOT" -B "$ROOT/build/native" $GEN -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
  cmake --build "$ROOT/build/native" -j "$JOBS"
fi
