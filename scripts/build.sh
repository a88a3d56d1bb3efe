#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR). Extra arguments go to CMake.
# BUILD_TARGETS (names separated by blanks) builds only those targets and what they need.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja "$@"
# shellcheck disable=SC2086  # the names are split on purpose
cmake --build "$build" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
