#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its tools need, when any is missing.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build pkg-config clang-format
  libsdl2-dev libglm-dev libepoxy-dev libegl-dev libgles-dev libosmesa6-dev
  libfreetype-dev fonts-wqy-microhei libcurl4-openssl-dev libstb-dev libpng-dev libwebp-dev
  libjpeg62-turbo-dev openssl
  libbullet-dev nlohmann-json3-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev libyaml-dev
  xvfb xauth x11-apps x11-utils xdotool imagemagick sox python3
)
# The browser build and its tests (scripts/web.sh, scripts/web_test.sh): emscripten, the
# source-package tools for the libraries it compiles, Python's font and brotli modules (the
# page's letters and compressed files), Chromium and Node.js with npm.
if [ "${1:-}" = "--web" ]; then
  PACKAGES+=(emscripten dpkg-dev chromium python3-fonttools python3-brotli)
  # Node.js may come from elsewhere than Debian (with npm inside): only the commands matter.
  command -v node >/dev/null || PACKAGES+=(nodejs)
  command -v npm >/dev/null || PACKAGES+=(npm)
fi
# The fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizers' run-times.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
