#!/usr/bin/env bash
# Records the collector fixture of the reporting program's tests: QuillonServer collects for a
# few minutes from the device simulator playing scenario.txt; its day file and the simulator's
# log of what it sent go to tests/fixtures/collector/. Needs a build (scripts/build.sh).
#   tools/collector-day/record.sh [SECONDS]
# The devices listen on 127.0.0.61..63; the collector's own ports are picked free.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
seconds=${1:-150}
out=$top/tests/fixtures/collector

run=$(mktemp -d "${TMPDIR:-/tmp}/velkaro-record-XXXXXX")
cleanup() {
  [ -n "${qs:-}" ] && kill -TERM "$qs" 2>/dev/null || true
  [ -n "${sim:-}" ] && kill -TERM "$sim" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

export VELKARO_COMMON_APPDATA=$run/common
export VELKARO_LOCAL_APPDATA=$run/local
export VELKARO_RUNTIME_DIR=$run/run
cfg=$run/common/Velkaro/Tarvex
mkdir -p "$cfg" "$run/local" "$run/run"
to_ini() { sed 's/$/\r/' | iconv -f UTF-8 -t WINDOWS-1250; }

to_ini >"$cfg/Ambrel.ini" <<INI
[Folders]
LogDirModeStr=Common
CoreDirSel=$cfg/
CoreDirOwn=$cfg/
INI

to_ini >"$cfg/Kordel.ini" <<INI
[Glob]
RunMonAuto=1
IpOrMac=1
HttpPort=$(free_port)
InspPort=$(free_port)
DataToDB=0
[ActivityNameList]
A0=Obsluha 1001
A1=Výrobek A7
A2=Pracovník 042
[ActivityNameCfg - Obsluha 1001]
BeginCode=OP-1001
ActTypSrv=1
[ActivityNameCfg - Výrobek A7]
BeginCode=PRODUCT-A7
ActTypSrv=2
[ActivityNameCfg - Pracovník 042]
BeginCode=WORKER-042
ActTypSrv=1
[ModuleNameList]
A0=Lis 1
A1=Terminál 1
A2=Lis 2
[ModulNameCfg - Lis 1]
SwitchActivity=1
IPAdr=127.0.0.61
EthPort=10601
[ModulNameCfg - Terminál 1]
SwitchActivity=1
IPAdr=127.0.0.62
EthPort=10601
[ModulNameCfg - Lis 2]
SwitchActivity=1
IPAdr=127.0.0.63
EthPort=10601
ModulToGroup=Lisovna
INI

"$build/tools/varnel-sim/varnel-sim" --quiet --scenario "$top/tools/collector-day/scenario.txt" >"$run/sim.log" 2>&1 &
sim=$!
(cd "$build/collector/console" && exec ./QuillonServer) >"$run/collector.log" 2>&1 &
qs=$!
sleep "$seconds"
kill -TERM "$qs"
wait "$qs" || true
qs=
kill -TERM "$sim"
wait "$sim" || true
sim=

mkdir -p "$out"
rm -f "$out"/Log*.tvkd
cp "$cfg"/Data/Log*.tvkd "$out"/
# What the simulator did, one step a line: "hh:mm:ss.zzz device action arguments".
grep -E '^[0-9:.]+ [a-z0-9]+ (input|pulse|count|counter|barcode) ' "$run/sim.log" >"$out/simulator-steps.txt"
ls -l "$out"
