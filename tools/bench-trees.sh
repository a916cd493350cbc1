# Sourced by the benchmark scripts: the unsanitized Release trees their
# figures come from, each built for the targets named and nothing more.
#   bench_native_tree TARGET...   build/bench, 64-bit, clang, no sanitizers
#   bench_win32_tree TARGET...    build/win32, the 32-bit cross build (never sanitized)
# ROOT is the source tree.
BENCH_JOBS=${BENCH_JOBS:-8}
BENCH_GEN=""
command -v ninja >/dev/null 2>&1 && BENCH_GEN="-G Ninja"

bench_targets() { # tree, then targets
  tree=$1
  shift
  for target in "$@"; do
    cmake --build "$tree" -j "$BENCH_JOBS" --target "$target" >/dev/null
  done
}

bench_native_tree() {
  # shellcheck disable=SC2086
  cmake -S "$ROOT" -B "$ROOT/build/bench" $BENCH_GEN -DCMAKE_BUILD_TYPE=Release -DHUE_SANITIZE=OFF \
    -DHUE_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
  bench_targets "$ROOT/build/bench" "$@"
}

bench_win32_tree() {
  # shellcheck disable=SC2086
  cmake -S "$ROOT" -B "$ROOT/build/win32" $BENCH_GEN -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" >/dev/null
  bench_targets "$ROOT/build/win32" "$@"
}
