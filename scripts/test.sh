#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$@"
build=${BUILD_DIR:-$top/build}
cd "$build"
# The database tests get a throw-away PostgreSQL server for the run.
"$top/scripts/pg-test-server.sh" ctest --output-on-failure -j "$(nproc)"
