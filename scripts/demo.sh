#!/usr/bin/env bash
# Sets up, builds and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLOVEX_TESTS=OFF -DPLOVEX_BENCH=OFF >/dev/null
cmake --build build/demo -j "$(nproc)"
echo "demo: the libraries build; the deliverables' demo steps run here as they land."
