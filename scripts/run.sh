#!/usr/bin/env bash
# Sets up, builds and starts the simulator in a window. Extra arguments go to the simulator
# (e.g. --scene NAME, --headless --frames 600; --help lists them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
exec "$root/build/src/zephlan" "$@"
