#!/usr/bin/env bash
# Renders the pictures of the gel material presets under docs/slimes/ (no display needed):
# each look pressed by a finger at the upper left, so that the dent and its highlights show,
# plus the whole showcase screen. Needs a release build and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
demo=build/release/render_demo
out=docs/slimes
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
names=(clear_jelly pearly glitter metallic matte_putty swirl)
for i in "${!names[@]}"; do
  "$demo" --offscreen "$tmp/full.png" --look "$i" --frames 40 --press 470 1050
  /usr/bin/convert "$tmp/full.png" -crop 760x760+160+580 +repage -resize 480x480 "$out/${names[$i]}.png"
done
"$demo" --offscreen "$tmp/screen.png" --look 0 --size 540x960
cp "$tmp/screen.png" "$out/showcase.png"
