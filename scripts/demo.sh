#!/usr/bin/env bash
# Installs what is missing, builds the programs the demo runs and runs the collector on a demo
# configuration with simulated devices: the Varnel device simulator plays two Pivex modules, a
# Tarvex terminal and an Ulvar module on 127.0.0.2..5, and QuillonServer collects from them,
# printing its screen log. One system event mails an alarm whenever "Lis 2" stands; the mails go
# to a loopback SMTP server that the demo starts. Ctrl-C ends all three. Everything the demo
# writes stays in build/demo/ (DEMO_DIR moves it), and the next run goes on with it: what
# Kordel changed there and the data collected so far are kept. --clean starts from a new folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
clean=0
for arg in "$@"; do
  case $arg in
    --clean) clean=1 ;;
    -h | --help)
      echo "usage: $0 [--clean]   (--clean: delete the demo folder and write its configuration anew)"
      exit 0
      ;;
    *)
      echo "demo: unknown argument $arg (usage: $0 [--clean])" >&2
      exit 2
      ;;
  esac
done
"$top/scripts/setup.sh"
# Only what the demo runs; scripts/build.sh builds everything (suites, benchmarks, tools).
[ -f "$build/build.ninja" ] || cmake -S "$top" -B "$build" -G Ninja
cmake --build "$build" --target QuillonServer varnel-sim demo-setup

demo=${DEMO_DIR:-$build/demo}
[ "$clean" = 1 ] && rm -rf "$demo"
mkdir -p "$demo/common" "$demo/local" "$demo/run"
export VELKARO_COMMON_APPDATA=$demo/common
export VELKARO_LOCAL_APPDATA=$demo/local
export VELKARO_RUNTIME_DIR=$demo/run
cfg=$demo/common/Velkaro/Tarvex
mkdir -p "$cfg"
first_run=0
[ -f "$cfg/Kordel.ini" ] || first_run=1

# Settings files are windows-1250 text with CR LF line ends.
to_ini() { sed 's/$/\r/' | iconv -f UTF-8 -t WINDOWS-1250; }

[ -f "$cfg/Ambrel.ini" ] || to_ini >"$cfg/Ambrel.ini" <<INI
[Folders]
LogDirModeStr=Common
CoreDirSel=$cfg/
CoreDirOwn=$cfg/
INI

# The alarm e-mails go to the SMTP server of tools/smtp-test-server on a port it picks; it keeps
# each message as a file in $demo/smtp/mail/ and runs while its standard input stays open.
rm -f "$demo/smtp.in" "$demo/smtp.out"
mkfifo "$demo/smtp.in"
/usr/bin/python3 "$top/tools/smtp-test-server/smtp_server.py" "$demo/smtp" <"$demo/smtp.in" >"$demo/smtp.out" \
  2>"$demo/smtp.log" &
smtp=$!
exec 3>"$demo/smtp.in"
for _ in $(seq 300); do
  grep -q '^READY ' "$demo/smtp.out" 2>/dev/null && break
  kill -0 "$smtp" 2>/dev/null || break
  sleep 0.1
done
smtp_port=$(sed -n 's/^READY //p' "$demo/smtp.out" | /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["plain"])') || {
  echo "demo: the SMTP server did not start (see $demo/smtp.log)" >&2
  exit 1
}

# The demo's own configuration, written on its first run (and after --clean); later runs go on
# with what is there, Kordel's changes included.
write_config() {
# SaveAutoNotify2/3 record every change of inputs 2 and 3 (with the other inputs that changed in
# the same report) in the day file and the database, so the day files hold each kind of record
# the screen shows; without them input states reach the day file only with the minute read.
to_ini >"$cfg/Kordel.ini" <<INI
[Glob]
RunMonAuto=1
IpOrMac=1
HttpPort=8181
InspPort=8182
DataToDB=1
NoteToDB=1
CfgNameDB=$cfg/Tarvex.udl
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
A3=Analog 1
[ModulNameCfg - Lis 1]
SwitchActivity=1
IPAdr=127.0.0.2
EthPort=10001
SaveAutoNotify2=1
SaveAutoNotify3=1
[ModulNameCfg - Terminál 1]
SwitchActivity=1
IPAdr=127.0.0.3
EthPort=10001
SaveAutoNotify2=1
SaveAutoNotify3=1
[ModulNameCfg - Lis 2]
SwitchActivity=1
IPAdr=127.0.0.4
EthPort=10001
SaveAutoNotify2=1
SaveAutoNotify3=1
ModulToGroup=Lisovna
[ModulNameCfg - Analog 1]
SwitchActivity=1
IPAdr=127.0.0.5
EthPort=10001
SaveAutoNotify2=1
SaveAutoNotify3=1
INI

# The alarm: a system event on "Lis 2" and its e-mail action, mailing to the SMTP server above.
# The account's password is stored protected, as the configuration editor stores it (the key is
# made under the demo's common folder on first use).
smtp_password=$(printf '%s\n' 'Heslo-Tajne-42' | "$build/tools/demo-setup/demo-setup" --protect)
to_ini >>"$cfg/Kordel.ini" <<INI
[EvtSttNameList]
A0=Lis 2 stojí
[EvtSttNameCfg - Lis 2 stojí]
SwitchActivity=1
EvtActType=Idle
EvtTvkWatchLi=|Lis 2|
EvtBeginPutAct=Alarm e-mailem
EvtSttBegTvkOffTi=0
EvtSttEndTvkOnTi=0
MaxCallPutAct=1
SttToutHoldOn=5
[ActionNameList]
A0=Alarm e-mailem
[ActionNameCfg - Alarm e-mailem]
SwitchActivity=1
PutMode=2
EmlFrom=quillon@demo.test
EmlTo=mistr@demo.test
EmlSubj=Lis 2 stojí
EmlBody=Lis 2 se zastavil. Zpráva sběru dat Quillon.
ServerName=127.0.0.1
SMTPport=$smtp_port
UserName=mailer
Password=$smtp_password
SSLOn=0
Authentication=1
INI

"$build/tools/demo-setup/demo-setup" "$cfg"
}

# The console keeps printing the screen log for the whole demo, not only its first 180 s.
[ -f "$cfg/Quillon.ini" ] || to_ini >"$cfg/Quillon.ini" <<INI
[Glob]
ServerViewOn=1
INI

if [ "$first_run" = 1 ]; then
  write_config
else
  # The SMTP server listens on another port each run: the alarm action follows it.
  LC_ALL=C sed -i "/^\[ActionNameCfg - Alarm e-mailem\]\r\$/,/^\[/ s/^SMTPport=[0-9]*\r\$/SMTPport=$smtp_port\r/" \
    "$cfg/Kordel.ini"
  echo "demo: going on with the configuration and data of the last run ($0 --clean starts anew)"
fi

"$build/tools/varnel-sim/varnel-sim" --quiet --scenario "$top/tools/varnel-sim/demo.txt" >"$demo/varnel-sim.log" 2>&1 &
sim=$!
# The simulator and the SMTP server do not end by themselves (Ctrl-C does not reach them).
cleanup() {
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  exec 3>&- # the SMTP server ends with its input
  wait "$smtp" 2>/dev/null || true
}
trap cleanup EXIT

cat <<MSG
Demo configuration in $cfg
  day files:   $cfg/Data/ (moved there every 20 s from $cfg/Temp/)
  database:    $cfg/Tarvex.db (SQLite)
  HTTP:        curl 'http://127.0.0.1:8181/data.xml?name=logxxxxxx.tvkd&size=-1'  (the day files)
               curl 'http://127.0.0.1:8181/stat.xml?x=1'  (the workplaces)
  supervision: 127.0.0.1:8182
  simulator:   $demo/varnel-sim.log
  alarm:       "Lis 2" stands every other minute; its system event "Lis 2 stojí" mails the
               alarm to the SMTP server on 127.0.0.1:$smtp_port, which keeps each mail as a
               file in $demo/smtp/mail/
Starting QuillonServer; Ctrl-C ends it in an orderly way.
MSG

# Ctrl-C reaches the script; the collector gets the close request (SIGTERM) and finishes its
# day files before it ends.
cd "$build/collector/console"
./QuillonServer &
qs=$!
interrupted=0
stop() {
  interrupted=1
  kill -TERM "$qs" 2>/dev/null || true
}
trap stop INT TERM
status=0
wait "$qs" || status=$?
# A signal interrupts the wait; this one waits for the orderly end, or takes the exit status of
# a collector that has ended meanwhile.
if [ "$interrupted" = 1 ]; then
  status=0
  wait "$qs" || status=$?
fi
cleanup
trap - EXIT
echo
if [ "$status" = 0 ]; then
  echo "Demo ended: QuillonServer closed in order. Configuration and data stay in $demo;"
  echo "scripts/demo.sh goes on with them, scripts/demo.sh --clean starts anew."
else
  echo "Demo ended: QuillonServer ended with status $status (start journal:" \
    "$build/collector/console/StartInfoServerCore.txt, error log: $cfg/Data/ErrDir/)." >&2
fi
exit "$status"
