#!/usr/bin/env bash
# Sets up, builds and runs every test: a format check of every C++ file, a normal build, an ASan+UBSan build, a ThreadSanitizer
# build of the concurrency tests, every fuzz target in parallel (ASan+UBSan) and each benchmark once so none rots.
set -euo pipefail
trap 'echo "=== FAILED: the test run stopped at line $LINENO"' ERR
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=$(nproc)
FUZZ_BUDGET=${FUZZ_BUDGET:-80}

echo "=== format"
bash scripts/check_format.sh

# A hung test fails after ten minutes instead of holding up the whole run.
echo "=== normal build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j "$JOBS"
ctest --test-dir build/test -j "$JOBS" --timeout 600 --output-on-failure

echo "=== sanitizer build (ASan + UBSan)"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLOVEX_SANITIZE=ON -DPLOVEX_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/asan -j "$JOBS" --timeout 600 --output-on-failure

echo "=== thread sanitizer build (concurrency tests only)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVEX_TSAN=ON -DPLOVEX_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/tsan -j "$JOBS" --target concurrency_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -j "$JOBS" --timeout 600 --output-on-failure --no-tests=ignore

echo "=== fuzz targets (libraries and targets under ASan + UBSan)"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVEX_FUZZ=ON -DPLOVEX_TESTS=OFF -DPLOVEX_BENCH=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$JOBS" --target fuzz_all
FUZZERS=()
for f in build/fuzz/fuzz/*_fuzz; do [ -x "$f" ] && FUZZERS+=("$f"); done
# Every target at once, one per core. The seconds per target stretch so the stage fills about
# FUZZ_BUDGET seconds however many rounds the targets need, but never drop below 30.
ROUNDS=$(( (${#FUZZERS[@]} + JOBS - 1) / JOBS ))
if [ -z "${FUZZ_SECONDS:-}" ]; then
  FUZZ_SECONDS=$(( ROUNDS > 0 ? FUZZ_BUDGET / ROUNDS : 30 ))
  [ "$FUZZ_SECONDS" -lt 30 ] && FUZZ_SECONDS=30
fi
FUZZ_LOGS=build/fuzz/logs
echo "--- running ${#FUZZERS[@]} targets, ${FUZZ_SECONDS}s each, $JOBS at a time"
rm -rf "$FUZZ_LOGS"; mkdir -p "$FUZZ_LOGS"
# Each run leaves <name>.log and <name>.rc in the log folder.
printf '%s\n' "${FUZZERS[@]}" | xargs -r -P "$JOBS" -I{} bash fuzz/run_target.sh {} "$FUZZ_SECONDS" "$FUZZ_LOGS"
FUZZ_FAILED=0
for f in "${FUZZERS[@]}"; do
  name=$(basename "$f")
  rc=$(cat "$FUZZ_LOGS/$name.rc" 2>/dev/null || echo "never ran")
  if [ "$rc" = 0 ]; then
    echo "--- $name: $(grep -E '^stat::number_of_executed_units' "$FUZZ_LOGS/$name.log" | awk '{print $2}') runs"
  else
    echo "--- $name FAILED (exit $rc); its output:"
    cat "$FUZZ_LOGS/$name.log" || true
    FUZZ_FAILED=1
  fi
done
[ "$FUZZ_FAILED" = 0 ] || { echo "=== FAILED: fuzz targets"; exit 1; }

echo "=== benchmarks (one tiny run each, small sizes only)"
for b in build/test/bench/*_bench build/test/bench/plugin/*_bench; do
  [ -x "$b" ] || continue
  PLOVEX_BENCH_SMOKE=1 "$b" --benchmark_min_time=0.001 >/dev/null
  echo "ran $(basename "$b")"
done

echo "=== all test stages passed"
