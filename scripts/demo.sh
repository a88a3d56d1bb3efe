#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the collector on a demo configuration
# with simulated devices.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
cat <<MSG
The collector is not built yet. When it is, this command will:
  - write a demo configuration (Kordel.ini, Ambrel.ini, an SQLite database) into $top/build/demo,
  - start the device simulator with a few workplaces on 127.0.0.x,
  - start QuillonServer on that configuration, showing its screen log, with data.xml on port 8181.
MSG
