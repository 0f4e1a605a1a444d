#!/usr/bin/env bash
# Installs every Debian package the project needs; skips what is already there.
set -euo pipefail
PACKAGES=(
  build-essential g++ clang libclang-rt-14-dev clang-format cmake ninja-build pkg-config python3 gzip
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjansson-dev puredata-core puredata-dev
  libsndfile1-dev libcairo2-dev libxcb1-dev libx11-dev xvfb fonts-dejavu-core iproute2
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
