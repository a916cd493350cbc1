# Sourced by the benchmark scripts: the unsanitized Release trees their
# figures come from, each built for the targets named and nothing more.
#   bench_native_tree TARGET...   build/release, 64-bit, clang, no sanitizers
#   bench_win32_tree TARGET...    build/win32, the 32-bit cross build (never sanitized)
# ROOT is the source tree.
BENCH_JOBS=${BENCH_JOBS:-8}

bench_targets() { # tree, then targets
  tree=$1
  shift
  for target in "$@"; do
    cmake --build "$tree" -j "$BENCH_JOBS" --target "$target" >/dev/null
  done
}

bench_native_tree() {
  (cd "$ROOT" && cmake --preset release >/dev/null)
  bench_targets "$ROOT/build/release" "$@"
}

bench_win32_tree() {
  (cd "$ROOT" && cmake --preset win32 >/dev/null)
  bench_targets "$ROOT/build/win32" "$@"
}
