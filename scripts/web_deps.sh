#!/usr/bin/env bash
# Compiles the C and C++ libraries the game links (zlib, libpng, libjpeg-turbo, FreeType, Bullet,
# the WebP decoder) for the browser, from Debian's own source packages of this release, with Debian's
# emscripten. Everything lands in build/web-deps/ (sources, builds, and an install prefix); a
# library already installed there is not built again. Header-only libraries (glm, nlohmann-json,
# stb) are the machine's own headers, linked into the prefix's include folder.
#
#   scripts/web_deps.sh            prints the prefix when done
#
# Needs a deb-src entry for apt-get source: when none is configured, one is added beside the
# machine's deb entries (same URIs and suites), in a sources file of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
DEPS="$ROOT/build/web-deps"
PREFIX="$DEPS/prefix"
JOBS="${JOBS:-2}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
mkdir -p "$DEPS/src" "$DEPS/build" "$PREFIX/include" "$PREFIX/lib"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# The game's libraries (libwebp: its decoder library only, for the downloaded WebP pictures);
# with WEB_BENCH=1 also Google Benchmark, for the soft-body benchmark measured in the page
# (scripts/web_measure.sh asks for it).
LIBS=(zlib libpng1.6 libjpeg-turbo freetype bullet libwebp)
[ "${WEB_BENCH:-0}" = 1 ] && LIBS+=(benchmark)
stamp() { echo "$DEPS/$1.done"; }

need=()
for l in "${LIBS[@]}"; do [ -f "$(stamp "$l")" ] || need+=("$l"); done

# A deb-src entry mirroring the first deb entry of debian.sources (deb822), or of sources.list.
ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  local out=/etc/apt/sources.list.d/slimetoys-deb-src.sources
  echo "web_deps: adding source package entries in $out" >&2
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types: *deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee "$out" >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
      $SUDO tee /etc/apt/sources.list.d/slimetoys-deb-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
}

fetch() {  # fetch PACKAGE: unpacks Debian's source of PACKAGE under src/, prints its folder
  local pkg="$1" dir
  dir=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" | head -n1)
  if [ -z "$dir" ]; then
    # The newest source first; where a mirror lacks the security suite's sources, the
    # release's own version.
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    (cd "$DEPS/src" && { apt-get source -qq "$pkg" >/dev/null 2>"$DEPS/src/$pkg.log" ||
      apt-get source -qq "$pkg/$codename" >/dev/null 2>>"$DEPS/src/$pkg.log"; }) || {
      echo "web_deps: apt-get source $pkg failed:" >&2
      cat "$DEPS/src/$pkg.log" >&2
      exit 1
    }
    dir=$(find "$DEPS/src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" | head -n1)
  fi
  echo "$dir"
}

cmake_lib() {  # cmake_lib NAME SOURCE_DIR CMAKE_ARGS...
  local name="$1" src="$2"
  shift 2
  emcmake cmake -S "$src" -B "$DEPS/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="-O2" -DCMAKE_CXX_FLAGS="-O2" "$@" >"$DEPS/build/$name.log" 2>&1 &&
    cmake --build "$DEPS/build/$name" -j "$JOBS" >>"$DEPS/build/$name.log" 2>&1 &&
    cmake --install "$DEPS/build/$name" >>"$DEPS/build/$name.log" 2>&1 || {
    echo "web_deps: building $name failed; the end of $DEPS/build/$name.log:" >&2
    tail -n 30 "$DEPS/build/$name.log" >&2
    exit 1
  }
}

if [ ${#need[@]} -gt 0 ]; then
  command -v emcmake >/dev/null || {
    echo "web_deps: emscripten is not installed (scripts/setup.sh --web installs it)" >&2
    exit 1
  }
  command -v dpkg-source >/dev/null || {
    echo "web_deps: dpkg-source is missing (package dpkg-dev)" >&2
    exit 1
  }
  ensure_deb_src
  for l in "${need[@]}"; do
    echo "web_deps: $l from Debian's source package" >&2
    src=$(fetch "$l")
    case "$l" in
      zlib)
        # Debian's zlib source drops the Windows files its CMake build names: zlib's own
        # configure instead, in a copy of the source.
        rm -rf "$DEPS/build/zlib" && cp -r "$src" "$DEPS/build/zlib"
        (cd "$DEPS/build/zlib" && emconfigure ./configure --static --prefix="$PREFIX" &&
          emmake make -j "$JOBS" libz.a && emmake make install) >"$DEPS/build/zlib.log" 2>&1 || {
          echo "web_deps: building zlib failed; the end of $DEPS/build/zlib.log:" >&2
          tail -n 30 "$DEPS/build/zlib.log" >&2
          exit 1
        }
        ;;
      libpng1.6)
        cmake_lib libpng "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
          -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DZLIB_ROOT="$PREFIX" -DSKIP_INSTALL_PROGRAMS=ON
        ;;
      libjpeg-turbo)
        # The decoder the downloaded JPEG pictures go through, as natively: the library alone,
        # without its SIMD code (none for the page) or the TurboJPEG interface. Its size checks
        # misread wasm32's under emscripten: given.
        rm -rf "$DEPS/build/libjpeg-turbo"
        cmake_lib libjpeg-turbo "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
          -DREQUIRE_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_MEM_SRCDST=ON \
          -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
        ;;
      freetype)
        # A TrueType collection is all the game opens: no bzip2, PNG glyphs or shaping; the
        # zlib above (else FreeType compiles its own copy, whose names clash with it).
        cmake_lib freetype "$src" -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$PREFIX" \
          -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
        ;;
      bullet)
        cmake_lib bullet "$src" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
          -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
          -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
          -DUSE_GLUT=OFF -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF \
          -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
        ;;
      benchmark)
        cmake_lib benchmark "$src" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
          -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LIBPFM=OFF \
          -DBENCHMARK_ENABLE_ASSEMBLY_TESTS=OFF -DBENCHMARK_ENABLE_INSTALL=ON \
          -DBENCHMARK_INSTALL_DOCS=OFF -DHAVE_STD_REGEX=ON -DHAVE_GNU_POSIX_REGEX=OFF \
          -DHAVE_POSIX_REGEX=OFF -DHAVE_STEADY_CLOCK=ON -DGIT_VERSION=1.7.1
        ;;
      libwebp)
        # The decoder library alone (libwebpdecoder: no encoder, tools or threads), built as its
        # own target and copied into the prefix, since libwebp's install wants every library.
        emcmake cmake -S "$src" -B "$DEPS/build/libwebp" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="-O2" -DWEBP_USE_THREAD=OFF \
          -DWEBP_ENABLE_SIMD=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
          -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
          -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF \
          -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF >"$DEPS/build/libwebp.log" 2>&1 &&
          cmake --build "$DEPS/build/libwebp" -j "$JOBS" --target webpdecoder \
            >>"$DEPS/build/libwebp.log" 2>&1 || {
          echo "web_deps: building libwebp failed; the end of $DEPS/build/libwebp.log:" >&2
          tail -n 30 "$DEPS/build/libwebp.log" >&2
          exit 1
        }
        mkdir -p "$PREFIX/include/webp"
        cp "$src/src/webp/decode.h" "$src/src/webp/types.h" "$PREFIX/include/webp/"
        cp "$DEPS/build/libwebp/libwebpdecoder.a" "$PREFIX/lib/"
        ;;
    esac
    touch "$(stamp "$l")"
  done
fi

# The header-only libraries: the machine's own copies, seen through links in the prefix (stb:
# the platform layer's picture writer; no picture from the network goes through it).
for h in glm nlohmann stb; do
  [ -e "$PREFIX/include/$h" ] || ln -s "/usr/include/$h" "$PREFIX/include/$h"
done
[ -d /usr/include/glm ] && [ -d /usr/include/nlohmann ] && [ -f /usr/include/stb/stb_image.h ] || {
  echo "web_deps: glm, nlohmann-json or stb headers are missing (scripts/setup.sh installs them)" >&2
  exit 1
}
echo "$PREFIX"
