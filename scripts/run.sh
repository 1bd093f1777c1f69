#!/usr/bin/env bash
# Sets up, builds and starts the simulator in a window. Extra arguments go to the simulator
# (e.g. --scene NAME, --headless --frames 600; --help lists them).
# Unless --server is given, the simulator talks to a local reference server that this script starts on
# loopback with a free port, admitting the simulator's own version and keeping its records in the data
# directory; it is stopped when the simulator ends. So the whole application runs with no network at all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
sim="$root/build/src/zephlan"

data_dir=
prev=
for a in "$@"; do
  case "$a" in
    --server | --help | -h) exec "$sim" "$@" ;;  # the caller's own server, or nothing to run
  esac
  [ "$prev" = "--data-dir" ] && data_dir=$a
  prev=$a
done
if [ -z "$data_dir" ]; then
  # The simulator's own default: the XDG data directory.
  base=${XDG_DATA_HOME:-}
  case "$base" in /*) ;; *) base="${HOME:?}/.local/share" ;; esac
  data_dir="$base/Zephlan/Zephlan"
fi
mkdir -p "$data_dir"

# The version the first scene gives the build: the local server admits exactly that one.
version=$(sed -n 's/^[[:space:]]*"versionNum":[[:space:]]*"\([^"\\]*\)".*/\1/p' "$root/assets/scenes/SignIn.json" | head -n 1)
if [ -z "$version" ]; then
  echo "run.sh: cannot read the simulator's version (versionNum) from assets/scenes/SignIn.json" >&2
  exit 1
fi

port_file=$(mktemp)
"$root/build/server/zephlan-server" --db "$data_dir/records.sqlite" --host 127.0.0.1 --port 0 \
  --port-file "$port_file" --admit "$version" >>"$data_dir/server.log" 2>&1 &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -f "$port_file"
}
trap stop_server EXIT

for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$port_file" ]; then
  echo "run.sh: the local server did not start; its log: $data_dir/server.log" >&2
  tail -n 5 "$data_dir/server.log" >&2 || true
  exit 1
fi
port=$(cat "$port_file")
echo "Local server: http://127.0.0.1:$port (records in $data_dir/records.sqlite; stats at http://127.0.0.1:$port/Zephlan/stats)"

rc=0
"$sim" --server "http://127.0.0.1:$port" "$@" || rc=$?
exit "$rc"
