#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those that are missing. The
# package manager's output goes to a log file; the screen gets a few lines per step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-steps.sh

packages=(
  build-essential cmake ninja-build pkg-config
  libboost-dev libboost-system-dev libboost-filesystem-dev libboost-iostreams-dev
  libboost-program-options-dev libboost-regex-dev libboost-thread-dev libboost-date-time-dev
  rapidjson-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libspdlog-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
)

find_missing_packages "${packages[@]}"
[ ${#missing[@]} -gt 0 ] || exit 0
mkdir -p build
log="$PWD/build/install-dependencies.log"
: > "$log"
install_missing_packages "${missing[@]}"
