#!/bin/sh
# Builds the libFuzzer targets in build/fuzz (native, clang, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each one for a bounded time from its
# seed corpus in fuzz/corpus/<target>. FUZZ_SECONDS sets the time per target
# (60 by default), FUZZ_JOBS how many targets run at once (2 by default),
# HUE_JOBS how many compile jobs the builds take (every processor by default).
# Exits non-zero when any target finds a crash, an overrun, undefined
# behaviour or a leak; the input that did it is kept in build/fuzz/findings.
# Then fuzz_picture, the target that runs the picture decoders, is built again
# with the memory sanitizer (build/fuzz-memory), replays every input the runs
# kept and fuzzes for the same time: a read of memory nothing wrote is a
# finding too (the address sanitizer's fill of new blocks can hide one).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build/fuzz"
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${FUZZ_JOBS:-2}
# The builds' jobs, as tools/build.sh takes them.
BUILD_JOBS=${HUE_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
cd "$ROOT"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$BUILD_JOBS"

TARGETS=$(cd "$ROOT/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
mkdir -p "$BUILD/findings" "$BUILD/logs"

# One target of a tree (its binary, its label): a scratch corpus seeded from
# the repository's (new inputs stay out of the tree), then a bounded run.
run_one() {
  name=$1
  binary=${2:-$BUILD/bin/$name}
  label=${3:-$name}
  work="$BUILD/corpus/$name"
  mkdir -p "$work"
  [ -d "$ROOT/fuzz/corpus/$name" ] && cp -n "$ROOT/fuzz/corpus/$name"/* "$work"/ 2>/dev/null || true
  if "$binary" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$BUILD/findings/$label-" "$work" >"$BUILD/logs/$label.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD/logs/$label.log")
    echo "fuzz $label: ${runs:-?} inputs in ${SECONDS_EACH}s, no finding"
    grep -h "^row kernels checked" "$BUILD/logs/$label.log" || true
  else
    echo "fuzz $label: FINDING, see $BUILD/logs/$label.log and $BUILD/findings/"
    tail -n 30 "$BUILD/logs/$label.log"
    return 1
  fi
}

status=0
running=0
pids=""
for name in $TARGETS; do
  run_one "$name" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    for pid in $pids; do wait "$pid" || status=1; done
    pids=""
    running=0
  fi
done
for pid in $pids; do wait "$pid" || status=1; done

MEMORY="$ROOT/build/fuzz-memory"
cmake --preset fuzz-memory >/dev/null
cmake --build --preset fuzz-memory -j "$BUILD_JOBS" --target fuzz_picture
run_one fuzz_picture "$MEMORY/bin/fuzz_picture" fuzz_picture-memory || status=1
exit $status
