#!/usr/bin/env bash
# scripts/demo.sh as a user meets it: once the collector's screen log shows device traffic,
# Ctrl-C (SIGINT to the script's whole process group, as a terminal sends it) ends the demo with
# status 0, a closing line and the day file in Data/; a second run goes on with the configuration
# of the first, a change made meanwhile included. Usage: demo-test.sh BUILD_DIR
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: demo-test.sh BUILD_DIR}
work=$(mktemp -d)
pid=
out=$work/out
runs=0
finish() {
  [ -n "$pid" ] && kill -INT -- "-$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
status=0
fail() {
  echo "FAIL: $*"
  echo "--- demo output:"
  tail -n ${DEMO_TEST_TAIL:-30} "$out"
  status=1
}

# The demo listens on fixed ports and plays its devices on fixed addresses: another demo running
# on this machine leaves nothing to try.
for where in 127.0.0.1/8181 127.0.0.1/8182 127.0.0.2/10001; do
  if (exec 3<>"/dev/tcp/$where") 2>/dev/null; then
    echo "SKIP: $where is taken (a demo runs already)"
    exit 77
  fi
done

# start [args]: the demo in a session of its own, as a terminal's foreground job; each run prints
# into a file of its own.
start() {
  runs=$((runs + 1))
  out=$work/out.$runs
  setsid env DEMO_DIR="$work/demo" BUILD_DIR="$build" "$top/scripts/demo.sh" "$@" >"$out" 2>&1 &
  pid=$!
}
# until <pattern>: true once the demo printed it; false when the demo ended first.
until_printed() {
  while ! grep -aq -- "$1" "$out"; do
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
}
# ctrl_c: the exit status of the demo after Ctrl-C, once every process of its session has ended
# (a slow collector may still be closing when the script returns; the next run must not meet it).
ctrl_c() {
  local rc=0 i
  kill -INT -- "-$pid"
  wait "$pid" || rc=$?
  for i in $(seq 600); do
    kill -0 -- "-$pid" 2>/dev/null || break
    sleep 0.1
  done
  pid=
  return $rc
}

cfg=$work/demo/common/Velkaro/Tarvex
start --clean
# A change of a workplace's input, a barcode or an analog value: real traffic of the simulator.
if until_printed $'\t127.0.0.[2-5]\t10001\t'; then
  ctrl_c
  rc=$?
  [ $rc -eq 0 ] || fail "Ctrl-C ended the demo with status $rc"
  grep -aq '^Demo ended: QuillonServer closed in order' "$out" || fail "no closing line"
  ls "$cfg"/Data/Log*.tvkd >/dev/null 2>&1 || fail "no day file in $cfg/Data"
else
  fail "the demo ended before any device traffic"
fi

# What Kordel would have changed stays for the next run.
printf '[DemoTest]\r\nKept=1\r\n' >>"$cfg/Kordel.ini"
start
if until_printed 'Starting QuillonServer'; then
  grep -aq 'going on with the configuration' "$out" || fail "the second run did not say it goes on"
  grep -aq '^Kept=1' "$cfg/Kordel.ini" || fail "the second run lost the change of Kordel.ini"
  until_printed 'Slozka nastaveni' || fail "the collector did not start on the second run"
  ctrl_c || fail "Ctrl-C ended the second run with status $?"
else
  fail "the second run ended before the collector started"
fi
exit $status
