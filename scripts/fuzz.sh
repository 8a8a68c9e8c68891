#!/usr/bin/env bash
# Runs libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh SECONDS TARGET...     e.g. scripts/fuzz.sh 1800 url_fuzz glob_fuzz
# Each target starts from its seed corpus (copied, so the tree's corpus changes only by hand), uses its
# dictionary and writes build/fuzz/logs/TARGET.log; crashes land in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=$1; shift
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 >/dev/null
mkdir -p build/fuzz/logs build/fuzz/findings
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/fuzz/ubsan.supp"
export ASAN_OPTIONS="detect_leaks=1"
for target in "$@"; do
  work=build/fuzz/corpus/$target
  mkdir -p "$work"
  cp -n tests/fuzz/corpus/$target/* "$work"/ 2>/dev/null || true
  build/fuzz/tests/fuzz/$target "$work" -dict=tests/fuzz/$target.dict -max_total_time="$seconds" \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix=build/fuzz/findings/$target- \
    >"build/fuzz/logs/$target.log" 2>&1 &
done
wait
