#!/usr/bin/env bash
# Pictures of every catalogue slime in the game, pressed by a finger at its upper left so that
# the dent shows, under docs/catalogue/<name>.png. Runs the game binary headless (no display
# needed): each run picks one slime with its picker button, holds a finger on the slime and
# takes the picture while it is held. Needs a release build and ImageMagick (to halve them).
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/slimetoys
out=docs/catalogue
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
scripts/agree_consent.sh "$game" "$tmp/prefs.txt"
buttons=SlimeToy/SlimeCanvas/SlimeScrollView/Viewport/Content/SlimeButton
names=(rubber_ruby lagoon_ooze berry_jelly peach_putty crystal_crunch cloud_fluff)
for i in "${!names[@]}"; do
  cat >"$tmp/script.txt" <<SCRIPT
2 click $buttons$i
20 touch 0 430 1130
110 screenshot $tmp/shot.png
111 lift 0
111 quit
SCRIPT
  "$game" --headless --script "$tmp/script.txt" --prefs "$tmp/prefs.txt"
  /usr/bin/convert "$tmp/shot.png" -resize 540x960 "$out/${names[$i]}.png"
done
