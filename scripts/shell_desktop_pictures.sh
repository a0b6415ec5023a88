#!/usr/bin/env bash
# Plays the game in its window under a virtual X display as a person would (xdotool clicks)
# and saves what the window shows under docs/shell/. A manual check, not a test: needs a
# release build, xvfb, xdotool (apt-get install xdotool) and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 SDL_AUDIODRIVER=dummy exec xvfb-run -a -s "-screen 0 1080x1920x24" "$0" "$@"
fi
out=docs/shell
tmp=$(mktemp -d)
scripts/agree_consent.sh build/release/slimetoys "$tmp/prefs.txt"
build/release/slimetoys --ggtype 1 --prefs "$tmp/prefs.txt" >"$tmp/game.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -rf "$tmp"' EXIT
sleep 4
wid=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
shot() { xwd -root -silent | /usr/bin/convert xwd:- -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$out/$1.png"; }
# Clicks a point given in canvas units (1080x1920, origin bottom left) in the window.
click() {
  local cx=$((X + $1 * WIDTH / 1080)) cy=$((Y + HEIGHT - $2 * HEIGHT / 1920))
  xdotool mousemove $cx $cy; sleep 0.1; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1
  sleep 1.2
}
shot 1_start_banner                    # the slime, the banner ad at the foot
click 540 190; shot 2_picker_interstitial  # the picker's handle: it opens, an interstitial asks first
click 900 1490; shot 3_picker          # the interstitial's close key
click 675 340; shot 4_wrap             # the "Bubble wrap" card
click 1010 490; shot 5_picker_closed   # the picker's close key
click 110 1840                         # the top bar's menu key (an interstitial may come first)
shot 6_menu_interstitial
click 900 1490; shot 7_menu
click 540 800; shot 8_resumed          # Resume
