#!/usr/bin/env bash
# Runs a command with a private Xvfb display, named to Wine by QUENLO_WINE_DISPLAY; the exit code is
# the command's. Without Xvfb the run fails.
#
#   on_display.sh COMMAND ARGS...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../support/missing_tool.sh
source "$here/../../support/missing_tool.sh"
command -v Xvfb >/dev/null || missing_tool "Xvfb is not installed (scripts/deps.sh installs it)"

numbers=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numbers" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$numbers"' EXIT
# Xvfb writes the number it took once it listens.
for _ in $(seq 300); do
  [ -s "$numbers" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "FAIL: Xvfb ended at start"; exit 1; }
  sleep 0.1
done
[ -s "$numbers" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
QUENLO_WINE_DISPLAY=:$(head -1 "$numbers") "$@"
