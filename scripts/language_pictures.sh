#!/usr/bin/env bash
# Pictures of the interface in both regions under docs/language/, made headless through the
# game binary (no display needed): the consent panel of a first start, then, as a player who
# has accepted it, the slime, the open toy picker and the menu, with --locale CN and EN.
# Needs a release build and ImageMagick (to halve them).
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/slimetoys
out=docs/language
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
small() { /usr/bin/convert "$tmp/$1.png" -resize 540x960 "$out/$1.png"; }
echo "0 screenshot $tmp/consent.png" >"$tmp/first.txt"
"$game" --headless --locale CN --prefs "$tmp/first_prefs.txt" --script "$tmp/first.txt"
small consent
scripts/agree_consent.sh "$game" "$tmp/prefs.txt"
for locale in CN EN; do
  l=$(echo "$locale" | tr 'A-Z' 'a-z')
  cat >"$tmp/script.txt" <<SCRIPT
10 screenshot $tmp/slime_$l.png
11 click Canvas/BottomScroll/OpenButton
40 screenshot $tmp/picker_$l.png
41 click Canvas/BottomScroll/CloseButton
200 click Canvas/TopBar/MenuButton
240 screenshot $tmp/menu_$l.png
SCRIPT
  "$game" --headless --locale "$locale" --prefs "$tmp/prefs.txt" --script "$tmp/script.txt"
  for shot in slime picker menu; do small "${shot}_$l"; done
done
