#!/usr/bin/env bash
# Installs what is missing, checks the layers of the sources, builds everything and runs every
# test suite; then builds the suites under ThreadSanitizer (in build-tsan/, or $TSAN_BUILD_DIR)
# and runs them there too. VELKARO_SKIP_TSAN=1 leaves the ThreadSanitizer pass out (a quick
# local run; CI always makes it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/check-layers.sh"
"$top/scripts/build.sh" "$@"
build=${BUILD_DIR:-$top/build}
tsan=""
if [ "${VELKARO_SKIP_TSAN:-0}" != 1 ]; then
  tsan=${TSAN_BUILD_DIR:-$top/build-tsan}
  # The benchmarks measure nothing useful under the sanitizer; they are left out there.
  BUILD_DIR="$tsan" "$top/scripts/build.sh" -DVELKARO_TSAN=ON -DVELKARO_BENCH=OFF "$@"
fi
# The database tests get a throw-away PostgreSQL server for the run; the two builds use it in
# turn. A ThreadSanitizer report fails its test (exit code 66 at the end of the suite); a child
# started by a test that forks (a program the window opens) may go on running threads.
# Suites left out of the ThreadSanitizer pass: a regular expression for ctest -E in
# VELKARO_TSAN_EXCLUDE (none by default).
tsan_exclude=${VELKARO_TSAN_EXCLUDE-}
"$top/scripts/pg-test-server.sh" bash -c '
  set -e
  cd "$1" && ctest --output-on-failure -j "$(nproc)"
  if [ -n "$2" ]; then
    cd "$2" && TSAN_OPTIONS="second_deadlock_stack=1 die_after_fork=0 ${TSAN_OPTIONS:-}" \
      ctest --output-on-failure -j "$(nproc)" ${3:+-E "$3"}
  fi' run-suites "$build" "$tsan" "$tsan_exclude"
