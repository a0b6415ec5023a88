#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. PRESET=asan runs it under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${PRESET:-release}"
scripts/setup.sh
cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" -j "${JOBS:-2}"
ctest --preset "$PRESET"
