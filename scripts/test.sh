#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test
# (unit, fuzz-corpus replays and end-to-end; the end-to-end tests start their own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci -j2 "$@"
