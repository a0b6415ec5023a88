#!/usr/bin/env bash
# Makes PREFS the stored preferences of a player who accepted the consent panel on an earlier
# run, so that a scripted run or picture starts straight at the game.
# Usage: scripts/agree_consent.sh GAME_BINARY PREFS
set -euo pipefail
script="$(mktemp)"
trap 'rm -f "$script"' EXIT
echo "0 click GDPR/Panel/OKButton" >"$script"
"$1" --headless --prefs "$2" --script "$script" >/dev/null
