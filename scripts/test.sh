#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test
# (unit, fuzz-corpus replays and end-to-end; the end-to-end tests start their own Xvfb), then the unit suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer. Arguments go to the first ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci -j2 "$@"
# The core and the unit suite only: the shell adds build time and nothing the sanitizers see through it.
cmake --preset asan-ubsan -DCORVANTA_SHELL=OFF >/dev/null
cmake --build --preset asan-ubsan -j2
ctest --preset asan-ubsan -j2
