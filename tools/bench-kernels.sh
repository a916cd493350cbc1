#!/bin/sh
# Builds the kernel benchmarks unsanitized and runs them: the native ones from
# their own Release tree (build/bench), the 32-bit one from build/win32 under
# Wine. Prints, for 1280x720, 1920x1080 and 3840x2160, the milliseconds per
# frame of the scalar model, each vector kernel this processor runs (also on a
# frame in cache), memcpy from memory and memcpy in cache, and the ratios: a
# table for people, then one line per figure for scripts, e.g.
#   kernel avx2 1920x1080 ms=1.412 build=win32
#   ratio avx2/memcpy-memory 1920x1080 x=3.51 build=win32
# BENCH_SECONDS sets the measuring time per frame size and build (default 2).
# The machine is shared: compare figures from one run, never across runs.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${BENCH_SECONDS:-2}
SIZES="1280x720 1920x1080 3840x2160"
JOBS=8
GEN=""
command -v ninja >/dev/null 2>&1 && GEN="-G Ninja"

cmake -S "$ROOT" -B "$ROOT/build/bench" $GEN -DCMAKE_BUILD_TYPE=Release -DHUE_SANITIZE=OFF -DHUE_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$ROOT/build/bench" -j "$JOBS" --target native_kernel_bench >/dev/null
cmake -S "$ROOT" -B "$ROOT/build/win32" $GEN -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$ROOT/build/win32" -j "$JOBS" --target wine_kernel_bench >/dev/null

echo "== native, 64-bit, unsanitized Release"
"$ROOT/build/bench/bin/native_kernel_bench" "$SECONDS_EACH" $SIZES
echo "== win32, the 32-bit module's kernels under Wine"
"$ROOT/build/win32/wine-run" "$ROOT/build/win32/bin/wine_kernel_bench.exe" "$SECONDS_EACH" $SIZES
