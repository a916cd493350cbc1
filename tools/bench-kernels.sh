#!/bin/sh
# Builds the kernel benchmarks unsanitized and runs them: the native ones from
# the Release tree (build/release), the 32-bit one from build/win32 under
# Wine. Prints, for 1280x720, 1920x1080 and 3840x2160, the milliseconds per
# frame of the scalar model, each vector kernel this processor runs (SSE4.1,
# AVX2, AVX-512; also on a frame in cache), memcpy from memory and memcpy in
# cache, and the ratios, each kernel against the next narrower one among
# them: a table for people, then one line per figure for scripts, e.g.
#   kernel avx512 1920x1080 ms=0.952 best=0.901 build=win32
#   ratio avx512/memcpy-memory 1920x1080 x=1.95 best=2.10 build=win32
#   ratio avx2/avx512 1920x1080 x=1.93 best=1.95 build=win32
# BENCH_SECONDS sets the measuring time per frame size and build (default 2).
# The machine is shared: compare figures from one run, never across runs.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${BENCH_SECONDS:-2}
SIZES="1280x720 1920x1080 3840x2160"
. "$ROOT/tools/bench-trees.sh"
bench_native_tree native_kernel_bench
bench_win32_tree wine_kernel_bench

echo "== native, 64-bit, unsanitized Release"
"$ROOT/build/release/bin/native_kernel_bench" "$SECONDS_EACH" $SIZES
echo "== win32, the 32-bit module's kernels under Wine"
"$ROOT/build/win32/wine-run" "$ROOT/build/win32/bin/wine_kernel_bench.exe" "$SECONDS_EACH" $SIZES
