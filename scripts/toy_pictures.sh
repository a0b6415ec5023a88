#!/usr/bin/env bash
# Pictures of the small toys under docs/toys/, made headless through the game binary (no
# display needed): the bubble wrap before and after a finger sweeps across it, soap bubbles
# with one bursting, the soap while a finger cuts it. Needs a release build and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/slimetoys
out=docs/toys
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() { "$game" --headless --prefs "$tmp/prefs.txt" --seed 7 "$@"; }
small() { /usr/bin/convert "$tmp/$1.png" -resize 540x960 "$out/$1.png"; }
# A finger moved from (x0, y0) to (x1, y1), one step a frame from frame f, then lifted.
sweep() {
  local f=$1 x0=$2 y0=$3 x1=$4 y1=$5 n=$6
  for i in $(seq 0 "$n"); do
    echo "$((f + i)) touch 0 $((x0 + (x1 - x0) * i / n)) $((y0 + (y1 - y0) * i / n))"
  done
  echo "$((f + n + 1)) lift 0"
}

# Bubble wrap: a row, then a slanting sweep across several rows.
{
  echo "3 screenshot $tmp/wrap_before.png"
  sweep 10 20 1028 1060 1028 40
  sweep 60 100 400 980 1500 50
  echo "120 screenshot $tmp/wrap_after_sweep.png"
} >"$tmp/wrap.txt"
run --toy wrap --script "$tmp/wrap.txt"
small wrap_before
small wrap_after_sweep

# Soap bubbles: let them fill the screen, then tap a grid of points over the middle of the
# screen, one tap every two frames (a bubble bursts when a finger comes down on it), and take
# the picture a few frames after the first burst (found in the trace of a first run).
{
  f=600
  for y in $(seq 600 120 1320); do
    for x in $(seq 90 120 990); do
      echo "$f touch 0 $x $y"
      echo "$((f + 1)) lift 0"
      f=$((f + 2))
    done
  done
  echo "$((f + 10)) quit"
} >"$tmp/bubbles.txt"
run --toy bubbles --script "$tmp/bubbles.txt" --trace "$tmp/bubbles.jsonl"
pop=$(grep -m1 '"source":"SoapBubbles/BubblePopSounds' "$tmp/bubbles.jsonl" |
  sed 's/.*"frame":\([0-9]*\).*/\1/')
[ -n "$pop" ] || { echo "toy_pictures: no bubble burst in the sweep" >&2; exit 1; }
echo "$((pop + 4)) screenshot $tmp/bubbles_burst.png" >>"$tmp/bubbles.txt"
run --toy bubbles --script "$tmp/bubbles.txt"
small bubbles_burst

# Soap cutting: a wavy stroke across the bar, pictured while the finger is still moving.
{
  for i in $(seq 0 44); do
    echo "$((10 + i)) touch 0 $((320 + i * 10)) $((930 + (i % 6) * 8))"
  done
  echo "52 screenshot $tmp/soap_cutting.png"
  echo "56 lift 0"
} >"$tmp/soap.txt"
run --toy soap --script "$tmp/soap.txt"
small soap_cutting

# Soap carving: five slow strokes (2 to 3 px a frame) across the bar, pictured three seconds
# after the last lift: the grooves stay, the curls lie in a pile under the bar.
{
  f=10
  for y in 900 940 980 1020 960; do
    for i in $(seq 0 120); do
      echo "$((f + i)) touch 0 $((340 + i * 3)) $((y + i / 6))"
    done
    echo "$((f + 121)) lift 0"
    f=$((f + 130))
  done
  echo "$((f + 180)) screenshot $tmp/soap_carved.png"
} >"$tmp/carve.txt"
run --toy soap --script "$tmp/carve.txt"
small soap_carved

# Soap bubbles as the toy is shown: already in the air.
echo "2 screenshot $tmp/bubbles_arrival.png" >"$tmp/arrive.txt"
run --toy bubbles --script "$tmp/arrive.txt"
small bubbles_arrival
echo "toy_pictures: wrote $out/*.png"
