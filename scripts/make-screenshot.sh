#!/usr/bin/env bash
# Takes packaging/screenshots/main-window.png: the main window's client area, under Xvfb, with a throw-away
# profile. Run it after a visible change to the window, and commit what it writes.
#
#   scripts/make-screenshot.sh [program]     (default: build/default/corvanta)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/default/corvanta}
[[ -x "$program" ]] || { echo "make-screenshot: $program is missing; build it first" >&2; exit 1; }
output=packaging/screenshots/main-window.png
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
XDG_RUNTIME_DIR=$home NO_AT_BRIDGE=1 \
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" >/dev/null 2>&1 &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Corvanta\$" | head -n 1)
  sleep 10  # let the page settle
  import -window "$window" "$2"
  kill "$pid"
' make-screenshot "$program" "$home/shot.png"
# Metadata off, so the same picture gives the same file.
convert "$home/shot.png" -strip -define png:compression-level=9 "$output"
echo "make-screenshot: wrote $output"
