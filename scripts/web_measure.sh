#!/usr/bin/env bash
# The browser build's figures: download size, first frame in headless Chromium, and the
# soft-body frame in the page next to the native benchmark. Builds what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --web
JOBS="${JOBS:-2}" WEB_BENCH=1 scripts/web.sh --build-only
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-2}" --target bench_slime_bench
node tests/web/measure.js --page build/web --native-bench build/release/bench/bench_slime_bench "$@"
