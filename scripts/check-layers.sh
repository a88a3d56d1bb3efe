#!/usr/bin/env bash
# Checks the layering of the sources (DESIGN.md section 2): fails when a file includes a header of
# a folder above its own, or includes a system header (the operating system's interfaces) outside
# platform/. Usage: scripts/check-layers.sh [source tree]; tests/, tools/ and bench/ are not
# checked (test programs and fake peers talk to the system directly).
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

# Files whose system calls have not moved into platform/ yet. Each entry names what is
# left; remove it when the file is clean.
system_header_exceptions=(
)

# Headers of the operating system's own interfaces (files, sockets, processes, signals, users).
system_header_re='^(unistd\.h|fcntl\.h|poll\.h|termios\.h|termio\.h|pwd\.h|grp\.h|dirent\.h|signal\.h|csignal|netdb\.h|ifaddrs\.h|spawn\.h|dlfcn\.h|syslog\.h|sched\.h|pthread\.h|semaphore\.h|mntent\.h|utmp\.h|strings\.h|sys/.*|netinet/.*|arpa/.*|net/.*|linux/.*|systemd/.*)$'

# The library folder a path belongs to (the longest known folder that holds it).
folder_of() {
  case "$1" in
    platform/*) echo platform ;;
    common/*) echo common ;;
    collector/devices/*) echo collector/devices ;;
    collector/engine/*) echo collector/engine ;;
    collector/services/*) echo collector/services ;;
    collector/console/*) echo collector/console ;;
    collector/app/*) echo collector/app ;;
    configuration/*) echo configuration ;;
    supervision/*) echo supervision ;;
    reporting/*/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "" ;;
  esac
}

# Tarvex's libraries: the data side, the reports, the views without widgets, the windows.
reporting_rank() {
  case "$1" in
    reporting/data) echo 1 ;;
    reporting/reports) echo 2 ;;
    reporting/views) echo 3 ;;
    reporting/app) echo 4 ;;
    *) echo 9 ;;
  esac
}

collector_rank() {
  case "$1" in
    collector/devices) echo 1 ;;
    collector/engine) echo 2 ;;
    collector/services) echo 3 ;;
    collector/console | collector/app) echo 4 ;;
  esac
}

# May a file of folder $1 include a header of folder $2?
may_include() {
  local from=$1 to=$2
  [ -z "$to" ] && return 0
  [ "$from" = "$to" ] && return 0
  case "$to" in
    platform) return 0 ;;
    common) [ "$from" != platform ] && return 0 || return 1 ;;
  esac
  case "$from" in
    collector/*)
      case "$to" in
        collector/*) [ "$(collector_rank "$to")" -lt "$(collector_rank "$from")" ] && return 0 ;;
      esac
      return 1 ;;
    reporting/*)
      case "$to" in
        reporting/*) [ "$(reporting_rank "$to")" -lt "$(reporting_rank "$from")" ] && return 0 ;;
      esac
      return 1 ;;
  esac
  return 1
}

is_exception() {
  local f
  for f in "${system_header_exceptions[@]}"; do [ "$1" = "$f" ] && return 0; done
  return 1
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
  file=${file#./}
  from=$(folder_of "$file")
  [ -z "$from" ] && continue
  dir=$(dirname "$file")
  while IFS=: read -r line text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      if [ "$from" != platform ] && [[ $header =~ $system_header_re ]] && ! is_exception "$file"; then
        fail "$file:$line: system header <$header> outside platform/ (add what it is for to platform/)"
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      # A name relative to the file's own folder when it is there, else one from the tree's top.
      if [[ $header == ./* || $header == ../* || -e "$dir/$header" ]]; then path="$dir/$header"; else path=$header; fi
      [[ $path == *..* ]] && path=$(realpath -m --relative-to=. "$path")
      to=$(folder_of "$path")
      if ! may_include "$from" "$to"; then
        fail "$file:$line: $from includes \"$header\" of $to, a folder it may not depend on"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find . \( -path ./build\* -o -path ./tests -o -path ./tools -o -path ./bench -o -path ./.git \) -prune -o \
           -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0)

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures include(s) break the layers" >&2
  exit 1
fi
echo "check-layers: every include keeps to the layers"
