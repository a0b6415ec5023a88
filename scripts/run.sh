#!/usr/bin/env bash
# Sets up, builds and runs the game. Extra arguments go to the game, e.g. --headless --toy wrap.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target slimetoys
exec build/release/slimetoys "$@"
