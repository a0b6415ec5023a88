#!/usr/bin/env bash
# Pictures of the toys played as a player plays them, under docs/play/, made headless through
# the game binary: each toy, a quick flick over the wrap, the wrap on a landscape screen, the
# menu open over the wrap with a sweep under it (and the sheet after it closed: untouched), and
# the soap left for the bubbles in the middle of a cut. Needs a release build and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/slimetoys
out=docs/play
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
run() { "$game" --headless --prefs "$tmp/prefs.txt" --seed 7 "$@"; }
small() { /usr/bin/convert "$tmp/$1.png" -resize "${2:-540x960}" "$out/$1.png"; }
# A finger moved from (x0, y) to (x1, y) in n frames from frame f, then lifted.
sweep() {
  local f=$1 x0=$2 x1=$3 y=$4 n=$5
  for i in $(seq 0 "$n"); do echo "$((f + i)) touch 0 $((x0 + (x1 - x0) * i / n)) $y"; done
  echo "$((f + n + 1)) lift 0"
}

# The slime pressed; the bubbles rising, one struck by a stroke.
printf '30 touch 0 600 1000\n40 screenshot %s/slime_pressed.png\n41 lift 0\n' "$tmp" >"$tmp/s.txt"
run --toy slime --script "$tmp/s.txt"
{ echo "200 screenshot $tmp/bubbles.png"; } >"$tmp/b.txt"
run --toy bubbles --script "$tmp/b.txt"
# A flick across row 8 in two frames, and a slow sweep along the seam of rows 3 and 4.
{
  sweep 5 0 1080 1318 2
  sweep 20 1080 0 652 60
  echo "90 screenshot $tmp/wrap_flick_and_seam.png"
} >"$tmp/w.txt"
run --toy wrap --script "$tmp/w.txt"
# The same sheet on a landscape screen.
{ sweep 5 0 1920 540 3; echo "20 screenshot $tmp/wrap_landscape.png"; } >"$tmp/l.txt"
run --toy wrap --size 1920x1080 --script "$tmp/l.txt"
# The menu open over the wrap, a finger sweeping a row under it; then closed: nothing popped.
{
  echo "5 click Canvas/TopBar/MenuButton"
  sweep 30 0 1080 1118 20
  echo "45 screenshot $tmp/menu_over_wrap_swept.png"
  echo "60 click Canvas/Menu/Panel/ResumeButton"
  echo "90 screenshot $tmp/wrap_after_menu.png"
} >"$tmp/m.txt"
run --toy wrap --script "$tmp/m.txt"
# Cutting the soap, the bubbles chosen mid-cut with a second finger, the soap shown again.
{
  for i in $(seq 0 30); do echo "$((10 + i)) touch 0 $((300 + 16 * i)) 960"; done
  echo "25 screenshot $tmp/soap_cutting.png"
  echo "26 click Canvas/BottomScroll/Buttons/Bubbles"
  echo "41 lift 0"
  echo "60 screenshot $tmp/bubbles_after_soap.png"
  echo "70 click Canvas/BottomScroll/Buttons/Soap"
  echo "100 screenshot $tmp/soap_back_untouched.png"
} >"$tmp/c.txt"
run --toy soap --script "$tmp/c.txt"
for p in slime_pressed bubbles wrap_flick_and_seam menu_over_wrap_swept wrap_after_menu \
  soap_cutting bubbles_after_soap soap_back_untouched; do
  small "$p"
done
small wrap_landscape 960x540
echo "play_pictures: $(ls "$out" | wc -l) pictures in $out"
