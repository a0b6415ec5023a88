#!/usr/bin/env bash
# Plays the native ad in the game's window under a virtual X display (xdotool clicks): the
# desktop host describes its own ad and serves its pictures from a loopback HTTP server, the
# game downloads them into the menu's ad card and into the ad test panel's. Saves what the
# window shows under docs/ads/, for both regions (NAME_cn.png, NAME_en.png), as a returning
# player who has accepted the consent panel sees it. A manual check, not a test: needs a
# release build, xvfb, xdotool and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 SDL_AUDIODRIVER=dummy exec xvfb-run -a -s "-screen 0 1080x1920x24" "$0" "$@"
fi
out=docs/ads
mkdir -p "$out"
tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$tmp"' EXIT
# A returning player: the consent panel would cover the window and take every click.
scripts/agree_consent.sh build/release/slimetoys "$tmp/prefs.txt"
region=CN
start() {
  build/release/slimetoys --ggtype 1 --locale "$region" --prefs "$tmp/prefs.txt" "$@" \
    >"$tmp/game.log" 2>&1 &
  pid=$!
  sleep 7  # past the loading cover (domestic builds) and the test panel's start-up sequence
  wid=$(xdotool search --sync --onlyvisible --pid $pid | head -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}
shot() {
  local suffix
  suffix=$(echo "$region" | tr 'A-Z' 'a-z')
  xwd -root -silent | /usr/bin/convert xwd:- -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage \
    "$out/$1_$suffix.png"
}
# Clicks a point given in canvas units (1080x1920, origin bottom left) in the window.
click() {
  local cx=$((X + $1 * WIDTH / 1080)) cy=$((Y + HEIGHT - $2 * HEIGHT / 1920))
  xdotool mousemove $cx $cy; sleep 0.1; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1
  sleep 1.5
}
for region in CN EN; do
  start
  click 110 1840                 # the top bar's menu key: an interstitial comes first
  click 900 1490                 # its close key; the menu stands open and its ad card loads
  shot menu_native_ad
  click 770 340; shot native_ad_clicked   # the card's key: the host opens the ad's page
  kill $pid; wait $pid 2>/dev/null || true

  start --scene adtest
  click 185 1184; shot test_panel_native_ad   # "showNativeImg"
  kill $pid; wait $pid 2>/dev/null || true
  pid=
done
