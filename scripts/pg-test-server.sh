#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL server for the database tests:
#   scripts/pg-test-server.sh ctest --output-on-failure
# A new cluster in a temporary folder listens on 127.0.0.1 only, at a free port, with a random
# password; the command sees it as
#   VELKARO_TEST_PG="host=127.0.0.1 port=<port> dbname=velkaro_test user=velkaro password=<pw>"
# The cluster is stopped and removed when the command ends (also on Ctrl-C). Without PostgreSQL
# the command runs alone and the tests that need the server skip. Run as root, the server runs
# as the user postgres.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi

pg_bin() {
  local d
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$d/$1" ]; then
      echo "$d/$1"
      return
    fi
  done
  command -v "$1" || true
}

without_server() {
  echo "pg-test-server: $1; the PostgreSQL tests will skip" >&2
  shift
  unset VELKARO_TEST_PG
  exec "$@"
}

initdb=$(pg_bin initdb)
pg_ctl=$(pg_bin pg_ctl)
createdb=$(pg_bin createdb)
[ -n "$initdb" ] && [ -n "$pg_ctl" ] && [ -n "$createdb" ] || without_server "PostgreSQL is not installed" "$@"

as_server=()
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || without_server "there is no user postgres to run the server" "$@"
  as_server=(runuser -u postgres --)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/velkaro-pg-XXXXXX")
cleanup() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_server[@]}" "$pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

chmod 700 "$dir"
user=velkaro
password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=\n')
( umask 077 && printf '%s\n' "$password" >"$dir/pwfile" )
if [ ${#as_server[@]} -gt 0 ]; then
  chown -R postgres: "$dir"
fi

if ! "${as_server[@]}" "$initdb" -D "$dir/data" -U "$user" --pwfile="$dir/pwfile" --auth=scram-sha-256 \
    -E UTF8 --no-locale >"$dir/initdb.log" 2>&1; then
  cat "$dir/initdb.log" >&2
  echo "pg-test-server: initdb failed" >&2
  exit 1
fi
rm -f "$dir/pwfile"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' 2>/dev/null ||
    echo $((20000 + RANDOM % 40000))
}

started=""
for _ in 1 2 3 4 5; do
  port=$(free_port)
  if "${as_server[@]}" "$pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c fsync=off" start >/dev/null; then
    started=1
    break
  fi
done
if [ -z "$started" ]; then
  cat "$dir/server.log" >&2 || true
  echo "pg-test-server: the server did not start" >&2
  exit 1
fi

PGPASSWORD="$password" "$createdb" -h 127.0.0.1 -p "$port" -U "$user" velkaro_test
echo "pg-test-server: PostgreSQL on 127.0.0.1:$port (database velkaro_test)" >&2

export VELKARO_TEST_PG="host=127.0.0.1 port=$port dbname=velkaro_test user=$user password=$password"
status=0
"$@" || status=$?
exit $status
