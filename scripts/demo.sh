#!/usr/bin/env bash
# Sets up, builds and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLOVEX_TESTS=OFF -DPLOVEX_BENCH=OFF >/dev/null
echo "demo: building (log in build/demo-build.log)"
if ! cmake --build build/demo -j "$(nproc)" > build/demo-build.log 2>&1; then
  tail -n 40 build/demo-build.log
  exit 1
fi
# Each deliverable's demo step is its own script.
bash scripts/demo_harlox.sh build/demo
bash scripts/demo_plinrak.sh build/demo
