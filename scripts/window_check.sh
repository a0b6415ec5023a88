#!/usr/bin/env bash
# Opens the game's real window under a virtual display (xvfb-run), takes a screenshot of the
# window and checks that the slime is in it: the window's centre must differ clearly from the
# backdrop above the slime. Usage: [GAME_ARGS=...] scripts/window_check.sh [GAME_BINARY] [OUT.png]
set -euo pipefail
game="${1:-build/release/slimetoys}"
out="${2:-$(mktemp -d)/window.png}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The window is 540x960; the screen leaves room around it. The desktop's own leak checker
# noise (SDL, the GL driver) is not the game's: the window run is not a leak test.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$(dirname "$0")/agree_consent.sh" "$game" "$work/prefs.txt"
xvfb-run -a -s "-screen 0 1080x1920x24" bash -c '
  "$1" --prefs "$2/prefs.txt" ${GAME_ARGS:-} >"$2/game.log" 2>&1 &
  pid=$!
  for i in $(seq 1 60); do
    sleep 0.5
    if xwininfo -name slimetoys >/dev/null 2>&1 && grep -q "===Start==" "$2/game.log"; then break; fi
    kill -0 $pid 2>/dev/null || { echo "window_check: the game ended early"; cat "$2/game.log"; exit 1; }
  done
  sleep 1.5  # a few frames after start-up
  xwd -name slimetoys -silent | /usr/bin/convert xwd:- "$3"
  kill $pid; wait $pid 2>/dev/null || true
' _ "$game" "$work" "$out"
# Mean colour (0..255 per channel) of a square of the picture.
mean() { /usr/bin/convert "$out" -crop "$1" +repage -resize '1x1!' -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }
read -r w h <<<"$(/usr/bin/convert "$out" -format '%w %h' info:)"
centre=$(mean "40x40+$((w / 2 - 20))+$((h / 2 - 20))")
backdrop=$(mean "40x40+$((w / 2 - 20))+$((h / 5))")
read -r cr cg cb <<<"$centre"
read -r br bg bb <<<"$backdrop"
abs() { local v=$1; echo $((v < 0 ? -v : v)); }
d1=$(abs $((cr - br))); d2=$(abs $((cg - bg))); d3=$(abs $((cb - bb)))
echo "window_check: ${w}x${h} window, centre rgb($centre), backdrop rgb($backdrop) -> $out"
if [ $((d1 + d2 + d3)) -lt 90 ]; then
  echo "window_check: no slime at the window's centre"
  exit 1
fi
echo "window_check: the slime is in the window"
