#!/usr/bin/env bash
# Opens the game's real window under a virtual display (with_display.sh), takes a screenshot of the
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

# The check, in a file of its own, for the shell that runs under the display.
cat >"$work/check.sh" <<'CHECK'
# Mean colour (0..255 per channel) of a square of a picture.
mean() { /usr/bin/convert "$1" -crop "$2" +repage -resize '1x1!' -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:; }
abs() { local v=$1; echo $((v < 0 ? -v : v)); }
# Succeeds when the picture's centre differs clearly from the backdrop above it.
slime_shown() {
  local w h centre backdrop cr cg cb br bg bb
  read -r w h <<<"$(/usr/bin/convert "$1" -format '%w %h' info:)"
  centre=$(mean "$1" "40x40+$((w / 2 - 20))+$((h / 2 - 20))")
  backdrop=$(mean "$1" "40x40+$((w / 2 - 20))+$((h / 5))")
  read -r cr cg cb <<<"$centre"
  read -r br bg bb <<<"$backdrop"
  echo "window_check: ${w}x${h} window, centre rgb($centre), backdrop rgb($backdrop) -> $1"
  [ $(($(abs $((cr - br))) + $(abs $((cg - bg))) + $(abs $((cb - bb))))) -ge 90 ]
}
CHECK

# A sanitised build on a loaded two-core machine can take a long while to open its window and
# draw into it: look at the window until the slime shows, for up to two minutes, and say what
# never came.
SCREEN=1080x1920x24 "$(dirname "$0")/with_display.sh" bash -c '
  set -u
  . "$2/check.sh"
  "$1" --prefs "$2/prefs.txt" ${GAME_ARGS:-} >"$2/game.log" 2>&1 &
  pid=$!
  seen=""
  for i in $(seq 1 240); do
    sleep 0.5
    kill -0 $pid 2>/dev/null || { echo "window_check: the game ended early"; cat "$2/game.log"; exit 1; }
    xwininfo -name slimetoys >/dev/null 2>&1 && grep -q "===Start==" "$2/game.log" || continue
    # A few frames after start-up, then as often as the window is drawn anew.
    [ -n "$seen" ] || { seen=yes; sleep 1.5; }
    xwd -name slimetoys -silent | /usr/bin/convert xwd:- "$3" || continue
    if slime_shown "$3"; then
      kill $pid; wait $pid 2>/dev/null || true
      exit 0
    fi
  done
  if [ -z "$seen" ]; then
    xwininfo -name slimetoys >/dev/null 2>&1 || echo "window_check: no window named slimetoys after 120 s"
    grep -q "===Start==" "$2/game.log" || echo "window_check: the game never logged its start"
    echo "window_check: the game log:"; cat "$2/game.log"
  fi
  kill $pid; wait $pid 2>/dev/null || true
  echo "window_check: no slime at the window'"'"'s centre"
  exit 1
' _ "$game" "$work" "$out"
echo "window_check: the slime is in the window"
