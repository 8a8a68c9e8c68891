#!/usr/bin/env bash
# Installs what is missing, builds and runs Corvanta (under Xvfb when no display is set).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target corvanta
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/default/corvanta
fi
exec ./build/default/corvanta
