#!/usr/bin/env bash
# Builds everything twice, plain and under AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
jobs=$(nproc)

run() {  # build-dir, cmake options...
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

run "$top/build" -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run "$top/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAND_SANITIZE=ON -DNAND_BENCH=OFF
echo "all tests passed (plain and sanitized)"
