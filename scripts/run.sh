#!/usr/bin/env bash
# Sets up, builds and runs the game. Arguments go to the game (e.g. --toy wrap, --headless ...).
# Without arguments it opens the window where there is a display, and otherwise runs the
# headless demo (scripts/demo.txt), writing its trace, sound and pictures to build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target slimetoys
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p build/demo
  [ -f build/demo/prefs.txt ] || scripts/agree_consent.sh build/release/slimetoys build/demo/prefs.txt
  build/release/slimetoys --headless --script scripts/demo.txt --prefs build/demo/prefs.txt \
    --trace build/demo/trace.jsonl --audio build/demo/demo.wav
  echo "demo: wrote build/demo/ (trace.jsonl, demo.wav, dumps, screenshots)"
  exit 0
fi
exec build/release/slimetoys "$@"
