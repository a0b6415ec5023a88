#!/usr/bin/env bash
# Pictures and sound of the ambient mixer under docs/sound/, made headless through the game
# binary: the menu with its Sounds key and Vibration switch, the mixer panel over each toy
# (rain unlocked, its slider raised, the other rows locked), and the rain loop played ten times
# over into an --audio file with its spectrogram (its loop points are at every 24 s). With ads
# off (--ggtype 0, domestic region) a tap on a lock completes its video at once. Needs a release
# build, ImageMagick and sox.
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/slimetoys
out=docs/sound
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
small() { /usr/bin/convert "$tmp/$1.png" -resize 540x960 "$out/$1.png"; }

# The menu, then the mixer: rain's lock (the first row) at (540, 1248), its slider dragged to
# about 70 %. The domestic build shows its splash for the first seconds: the menu comes after.
open_mixer() {
  echo "200 click Canvas/TopBar/MenuButton"
  echo "230 screenshot $tmp/menu.png"
  echo "240 click Canvas/Menu/Panel/SoundsButton"
  echo "290 touch 0 540 1248"
  echo "291 lift 0"
  echo "300 touch 0 170 1248"
  echo "310 touch 0 700 1248"
  echo "311 lift 0"
}
for toy in slime bubbles wrap soap; do
  { open_mixer; echo "330 screenshot $tmp/mixer_$toy.png"; } >"$tmp/$toy.txt"
  rm -f "$tmp/prefs.txt"*
  "$game" --headless --prefs "$tmp/prefs.txt" --locale CN --ggtype 0 --toy "$toy" \
    --script "$tmp/$toy.txt"
  small "mixer_$toy"
done
small menu

# Rain at full volume for ten laps of its 24 s loop.
{ open_mixer | sed 's/310 touch 0 700 1248/310 touch 0 1000 1248/'; echo "15000 quit"; } >"$tmp/rain.txt"
rm -f "$tmp/prefs.txt"*
"$game" --headless --prefs "$tmp/prefs.txt" --locale CN --ggtype 0 --script "$tmp/rain.txt" \
  --audio "$tmp/rain.wav"
sox "$tmp/rain.wav" -n trim 6 72 spectrogram -x 1200 -y 360 -t "Rain through the mixer, 6 s to 78 s (loop points at 24 s, 48 s and 72 s)" \
  -o "$out/rain_x10_spectrogram.png"
sox "$tmp/rain.wav" -n stat 2>&1 | grep -E "Length|Maximum amplitude|RMS     amplitude"
