#!/usr/bin/env bash
# Builds nandjob and runs one job (the built-in default job when no arguments are given).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target nandjob -j"$(nproc)"
exec "$top/build/tools/nandjob" "$@"
