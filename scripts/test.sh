#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$@"
build=${BUILD_DIR:-$top/build}
cd "$build"
ctest --output-on-failure -j "$(nproc)"
