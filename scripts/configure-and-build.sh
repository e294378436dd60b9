#!/usr/bin/env bash
# Installs what is missing, then configures and builds one preset (default: "default"):
# the targets named after it, or everything.
# Usage: scripts/configure-and-build.sh [preset [targets...]]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
targets=()
if [ $# -gt 0 ]; then
  targets=(--target "$@")
fi
./scripts/install-dependencies.sh
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" "${targets[@]}"
