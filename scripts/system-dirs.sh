#!/usr/bin/env bash
# Prints the folders of the system's components, one a line, as the root CMakeLists.txt lists them
# (ZEPHLAN_SYSTEM_DIRS), so adding a folder there is the only change the tree checks need.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sed -n '/^set(ZEPHLAN_SYSTEM_DIRS/,/)/p' "$root/CMakeLists.txt" | sed -e 's/set(ZEPHLAN_SYSTEM_DIRS//' -e 's/)//' |
  tr -s ' \t' '\n' | grep -v '^$'
