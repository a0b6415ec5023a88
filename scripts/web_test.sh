#!/usr/bin/env bash
# Builds the game for the browser and plays it in headless Chromium through ctest (the tests
# labelled "web"): installs what is missing (emscripten, Chromium, Node.js), compiles the
# libraries from Debian's sources once, installs the test tooling from tests/web's lockfile,
# and builds the native game for the trace comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET="${PRESET:-release}"
scripts/setup.sh --web
# The game's page only: the tests need no benchmark page.
JOBS="${JOBS:-2}" WEB_TARGETS=slimetoys scripts/web.sh --build-only
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
cmake --preset "$PRESET" -DSLIMETOYS_WEB_TESTS=ON >/dev/null
cmake --build --preset "$PRESET" -j "${JOBS:-2}" --target slimetoys web_fixtures slimetoys-page-server
ctest --preset "$PRESET" -L web
