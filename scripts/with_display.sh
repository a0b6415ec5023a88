#!/usr/bin/env bash
# Runs a command under a virtual X display of its own: Xvfb picks a free display number
# itself (-displayfd), so that several of these started at once (tests in parallel) never
# race for the same one, as xvfb-run -a can. Usage: [SCREEN=WxHxD] scripts/with_display.sh CMD...
set -euo pipefail
screen="${SCREEN:-1080x1920x24}"
fifo_dir="$(mktemp -d)"
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/fd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo_dir/fd" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
number=""
read -r -t 60 number <"$fifo_dir/fd" || true
if [ -z "$number" ]; then
  echo "with_display: Xvfb did not start" >&2
  exit 1
fi
# No session bus comes with a virtual display: without an address, the D-Bus library (which
# SDL starts) would launch one for this display by forking, and a sanitised game can hang for
# ever in the forked child's allocator.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/slimetoys-no-bus}"
DISPLAY=":$number" "$@"
