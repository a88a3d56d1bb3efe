#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (scripts/test.sh makes one) for some seconds each,
# starting from its seeds in tests/fuzz/seeds/<target>/, as many at once as there are processors.
# A crash, a leak, a hang or a target without seeds fails the run, and what the target printed
# is shown. New inputs go to a corpus of the run's own; the seeds stay as they are.
#   scripts/fuzz-run.sh BUILD_DIR [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=${2:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {
  local target=$1 name seeds out
  name=$(basename "$target")
  seeds="$top/tests/fuzz/seeds/$name"
  out="$work/$name"
  mkdir -p "$out/corpus"
  if [ ! -d "$seeds" ]; then
    echo "fuzz-run: $name has no seeds (tests/fuzz/seeds/$name/)"
    return 1
  fi
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/" \
       "$out/corpus" "$seeds" > "$out/log" 2>&1; then
    echo "fuzz-run: $name: $(grep -o 'Done [0-9]* runs' "$out/log" | tail -1)"
  else
    cat "$out/log"
    echo "fuzz-run: $name FAILED"
    return 1
  fi
}
export -f run_one
export top work seconds

mapfile -t targets < <(find "$build/tests/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-run: no fuzz targets in $build/tests/fuzz" >&2
  exit 1
fi
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$1"' run-one {}
