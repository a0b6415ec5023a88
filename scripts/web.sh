#!/usr/bin/env bash
# Builds the game for the browser into build/web/ and serves it at http://127.0.0.1:8080/.
#
#   scripts/web.sh [--port N] [--lan] [--build-only]
#
# --lan serves on every network interface instead of the loopback address only, so that a phone
# on the same network can open http://THIS-MACHINE'S-ADDRESS:PORT/ (see the README).
# The libraries are compiled once from Debian's sources (scripts/web_deps.sh, cached in
# build/web-deps/); JOBS=N sets the compile jobs (default 2); WEB_BENCH=1 also compiles Google
# Benchmark and builds the soft-body benchmark pages (scripts/web_measure.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
PORT=8080
BIND=127.0.0.1
SERVE=1
while [ $# -gt 0 ]; do
  case "$1" in
    --port)
      [[ "${2:-}" =~ ^[0-9]+$ ]] || { echo "web.sh: --port needs a number" >&2; exit 2; }
      PORT="$2"
      shift 2
      ;;
    --lan) BIND=0.0.0.0; shift ;;
    --build-only) SERVE=0; shift ;;
    *) echo "web.sh: unknown argument '$1' (--port N, --lan, --build-only)" >&2; exit 2 ;;
  esac
done
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
scripts/setup.sh --web
PREFIX=$(scripts/web_deps.sh)
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DSLIMETOYS_WERROR=OFF \
  -DSLIMETOYS_WEB_DEPS="$PREFIX" >build/web-configure.log 2>&1 || {
  cat build/web-configure.log >&2
  exit 1
}
# The game's page; the benchmark pages too when their library is there (WEB_BENCH=1).
cmake --build build/web -j "${JOBS:-2}" --target ${WEB_TARGETS:-all}
if [ "$SERVE" = 1 ]; then
  # The page's own server (platform/web/server), built natively: only the page's files,
  # compressed as the browser accepts them.
  [ -f build/release/CMakeCache.txt ] || cmake --preset release >/dev/null
  cmake --build --preset release -j "${JOBS:-2}" --target slimetoys-page-server >/dev/null
  LAN=()
  [ "$BIND" = 0.0.0.0 ] && LAN=(--lan)
  exec build/release/slimetoys-page-server --root build/web --port "$PORT" "${LAN[@]}"
fi
