#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, an ASan+UBSan build, a ThreadSanitizer
# build of the concurrency tests, each fuzz target for a few seconds, and each benchmark once so none rots.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-5}

echo "=== normal build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j "$JOBS"
ctest --test-dir build/test -j "$JOBS" --output-on-failure

echo "=== sanitizer build (ASan + UBSan)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLOVEX_SANITIZE=ON -DPLOVEX_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/asan -j "$JOBS" --output-on-failure

echo "=== thread sanitizer build (concurrency tests only)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVEX_TSAN=ON -DPLOVEX_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/tsan -j "$JOBS" --target concurrency_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -j "$JOBS" --output-on-failure --no-tests=ignore

echo "=== fuzz targets (${FUZZ_SECONDS}s each)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVEX_FUZZ=ON -DPLOVEX_TESTS=OFF -DPLOVEX_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$JOBS" --target fuzz_all
for f in build/fuzz/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="fuzz/corpus/$name"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  echo "--- $name"
  "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$work" 2>&1 | tail -n 2
  rm -rf "$work"
done

echo "=== benchmarks (one tiny run each)"
for b in build/test/bench/*_bench build/test/bench/plugin/*_bench; do
  [ -x "$b" ] || continue
  "$b" --benchmark_min_time=0.001 >/dev/null
  echo "ran $(basename "$b")"
done

echo "=== all test stages passed"
