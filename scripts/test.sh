#!/usr/bin/env bash
# Installs what is missing, checks the layers of the sources, builds everything and runs every
# test suite. Then:
# - the ThreadSanitizer pass (in build-tsan/, or $TSAN_BUILD_DIR): the suites of the headless
#   libraries, where the threads are, with the programs they start (target headless_suites),
#   built and run under the sanitizer; the suites of window libraries (label "windows", and
#   Tarvex's reportapp_tests by name) stay out. VELKARO_TSAN_EXCLUDE, a regular expression of
#   ctest -E, leaves further suites out. VELKARO_SKIP_TSAN=1 leaves the pass out;
# - the fuzz pass (in build-fuzz/, or $FUZZ_BUILD_DIR, with clang): the fuzz targets of
#   tests/fuzz, each run for VELKARO_FUZZ_SECONDS (20) on its seeds; a crash fails the run.
#   VELKARO_SKIP_FUZZ=1 leaves it out.
# The skips are for a quick local run; CI makes both passes. Extra arguments go to CMake.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# Each step prints its wall time and the processor time of what it ran (on a machine shared with
# other work the wall time says little; the processor time divided by the cores is what the step
# would take alone).
start=$SECONDS
phase_start=$SECONDS
phase_cpu=0
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
mmss() { echo "$(($1 / 60))m$(($1 % 60))s"; }
phase() {
  local cpu
  times > "$times_file"  # not in a pipe: a subshell would count its own children only
  cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } print int(t) }' \
        "$times_file")
  echo "test.sh: $1 took $(mmss $((SECONDS - phase_start))), processor time $(mmss $((cpu - phase_cpu)))" \
       "($(mmss $((SECONDS - start))) in all)"
  phase_start=$SECONDS
  phase_cpu=$cpu
}

"$top/scripts/setup.sh" test-packages.txt
"$top/scripts/check-layers.sh"
phase "setup and layer check"

# The database tests get a throw-away PostgreSQL server for each run of the suites. A
# ThreadSanitizer report fails its test (exit code 66 at the end of the suite); a child started
# by a test that forks (a program the window opens) may go on running threads.
run_suites() {
  "$top/scripts/pg-test-server.sh" bash -c 'cd "$1" && shift && ctest --output-on-failure -j "$(nproc)" "$@"' \
    run-suites "$@"
}

build=${BUILD_DIR:-$top/build}
"$top/scripts/build.sh" "$@"
phase "build"
run_suites "$build"
phase "suites"

if [ "${VELKARO_SKIP_TSAN:-0}" != 1 ]; then
  tsan=${TSAN_BUILD_DIR:-$top/build-tsan}
  # The benchmarks measure nothing useful under the sanitizer; they are left out there.
  BUILD_DIR="$tsan" BUILD_TARGETS=headless_suites "$top/scripts/build.sh" -DVELKARO_TSAN=ON -DVELKARO_BENCH=OFF "$@"
  phase "ThreadSanitizer build"
  exclude='^reportapp_tests$'
  [ -n "${VELKARO_TSAN_EXCLUDE:-}" ] && exclude="$exclude|$VELKARO_TSAN_EXCLUDE"
  TSAN_OPTIONS="second_deadlock_stack=1 die_after_fork=0 suppressions=$top/tests/tsan.supp ${TSAN_OPTIONS:-}" \
    run_suites "$tsan" --label-exclude windows --exclude-regex "$exclude"
  phase "ThreadSanitizer suites"
fi

if [ "${VELKARO_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz=${FUZZ_BUILD_DIR:-$top/build-fuzz}
  CC=clang CXX=clang++ BUILD_DIR="$fuzz" BUILD_TARGETS=fuzz_targets "$top/scripts/build.sh" \
    -DVELKARO_FUZZ=ON -DVELKARO_TESTS=OFF -DVELKARO_BENCH=OFF "$@"
  phase "fuzz build"
  "$top/scripts/fuzz-run.sh" "$fuzz" "${VELKARO_FUZZ_SECONDS:-20}"
  phase "fuzz runs"
fi
