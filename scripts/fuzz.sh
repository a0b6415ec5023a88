#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/*_fuzz.cpp) with clang, libFuzzer, AddressSanitizer and UBSan
# over project code built with the fuzzer's coverage, into build/fuzz (only the libraries the
# targets need), then runs each for SECONDS on its seeds (fuzz/seeds/NAME/); what a run finds
# is kept in build/fuzz/corpus/NAME/ for the next. Any crash, sanitizer report or broken rule
# fails the script, with the input that did it in build/fuzz/crashes/.
#
#   scripts/fuzz.sh                       every target, 20 s each (as CI runs them)
#   scripts/fuzz.sh 600                   every target, ten minutes each
#   scripts/fuzz.sh 600 picture_decode_fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
EACH="${1:-20}"
[ $# -gt 0 ] && shift
JOBS="${JOBS:-3}"
scripts/setup.sh --fuzz
CC_BIN=$(command -v clang-14 || command -v clang)
CXX_BIN=$(command -v clang++-14 || command -v clang++)
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
BUILD=build/fuzz
if [ ! -f "$BUILD/build.ninja" ]; then
  CC="$CC_BIN" CXX="$CXX_BIN" cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSLIMETOYS_BENCH=OFF -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" >/dev/null
fi
mapfile -t ALL < <(ls fuzz/*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$//')
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=("${ALL[@]}")
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"
mkdir -p "$BUILD/crashes"
failed=()
for t in "${TARGETS[@]}"; do
  corpus="$BUILD/corpus/$t"
  mkdir -p "$corpus"
  log="$BUILD/$t.log"
  seeds="fuzz/seeds/$t"
  [ -d "$seeds" ] || seeds=""
  # One input at a time, 10 s at most each, 2 GB at most (the cap of a decode is far below).
  if UBSAN_OPTIONS=print_stacktrace=1 "$BUILD/fuzz/$t" -max_total_time="$EACH" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD/crashes/$t-" \
      "$corpus" $seeds >"$log" 2>&1; then
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1)
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')
    echo "fuzz: $t: ${cov:-cov: ?} edges, ${runs:-?} runs in ${EACH}s"
  else
    echo "fuzz: $t FAILED; the end of $log:" >&2
    tail -n 40 "$log" >&2
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
