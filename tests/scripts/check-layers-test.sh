#!/usr/bin/env bash
# scripts/check-layers.sh against small trees: each breaks the layers in one way and must be
# refused with the file named; the clean tree passes.
set -uo pipefail
check=$(cd "$(dirname "$0")/../../scripts" && pwd)/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# tree <name> <file> <line>...: a fresh tree holding the clean base and one file.
tree() {
  local t="$work/$1" file=$2
  shift 2
  rm -rf "$t"
  mkdir -p "$t/platform" "$t/common" "$t/collector/engine" "$t/collector/services" "$t/collector/console" \
    "$t/reporting/data" "$t/tests/common"
  echo '#include <unistd.h>' > "$t/platform/Files.cpp"
  printf '#include "platform/Files.h"\n#include <QString>\n' > "$t/common/uLogFiles.cpp"
  printf '#include "uCoreApp.h"\n#include "common/uLogFiles.h"\n' > "$t/collector/engine/uCoreMonitor.cpp"
  echo '#include <sys/socket.h>' > "$t/tests/common/Raw.cpp"
  mkdir -p "$(dirname "$t/$file")"
  printf '%s\n' "$@" > "$t/$file"
  echo "$t"
}

expect() {  # expect <pass|fail> <what> <tree> [text the refusal names]
  local want=$1 what=$2 t=$3 named=${4:-}
  local out rc
  out=$("$check" "$t" 2>&1)
  rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then echo "FAIL: $what was refused: $out"; status=1; fi
  if [ "$want" = fail ] && [ $rc -eq 0 ]; then echo "FAIL: $what passed"; status=1; fi
  if [ -n "$named" ] && [[ $out != *"$named"* ]]; then echo "FAIL: $what: no \"$named\" in: $out"; status=1; fi
}

expect pass "clean tree" "$(tree clean common/uUtils.cpp '#include "common/uLogFiles.h"')"
expect fail "engine including services" \
  "$(tree up collector/engine/uCoreProgram.h '#include "collector/services/udmCoreHttpSrv.h"')" \
  "collector/engine/uCoreProgram.h:1"
expect fail "common including the engine" "$(tree up2 common/uTvgGlob.cpp '#include "collector/engine/uCoreApp.h"')" \
  "common/uTvgGlob.cpp:1"
expect fail "platform including common" "$(tree up3 platform/IniFile.cpp '#include "../common/uUtils.h"')" \
  "platform/IniFile.cpp:1"
expect fail "console including the windowed program" \
  "$(tree side collector/console/main.cpp '#include "collector/app/x.h"')" "collector/console/main.cpp:1"
expect fail "reporting including the collector" \
  "$(tree other reporting/data/uAppMonStart.cpp '#include "collector/engine/uCoreTables.h"')" \
  "reporting/data/uAppMonStart.cpp:1"
expect pass "reporting using reporting and common" \
  "$(tree rep reporting/views/uMain.cpp '#include "reporting/data/uDay.h"' '#include "common/uLogFiles.h"')"
expect fail "reporting data including the views" \
  "$(tree down reporting/data/uLoadDay.cpp '#include "reporting/views/uDrawRect.h"')" "reporting/data/uLoadDay.cpp:1"
expect fail "views including the windows" \
  "$(tree down2 reporting/views/uDrawRect.cpp '#include "reporting/app/ufMainMonitor.h"')" "reporting/views/uDrawRect.cpp:1"
expect pass "windows using views, reports and data" \
  "$(tree rep2 reporting/app/ufMainMonitor.cpp '#include "reporting/views/uDrawRect.h"' '#include "reporting/reports/uFiltr.h"')"
expect fail "system header in common" "$(tree sys common/uSerialPortComm.cpp '#include <QString>' '#  include <termios.h>')" \
  "common/uSerialPortComm.cpp:2: system header <termios.h>"
expect fail "socket header in supervision" "$(tree sys2 supervision/uSvc.cpp '#include <sys/socket.h>')" "<sys/socket.h>"
# No file is an exception any more: the empty list refuses the last ones as well.
expect fail "former exception" "$(tree exc collector/services/udmCoreHttpSrv.cpp '#include <sys/socket.h>')" \
  "collector/services/udmCoreHttpSrv.cpp:1: system header <sys/socket.h>"
exit $status
