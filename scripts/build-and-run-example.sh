#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the library and the example host program
# (no tests or benchmarks: ./scripts/run-tests.sh builds those) and runs the example.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/configure-and-build.sh default velorin_example
./build/default/examples/velorin_example
