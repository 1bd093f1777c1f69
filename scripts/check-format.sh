#!/usr/bin/env bash
# Fails when a C++ file of the project differs from .clang-format (run clang-format -i on the files it names).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t systemDirs < <("$root/scripts/system-dirs.sh")
mapfile -t files < <(find engine "${systemDirs[@]}" src tools tests bench server \
  \( -name '*.cpp' -o -name '*.hpp' \) -not -path '*/build/*' | sort)
# One clang-format for all of them (a process per file takes ten times as long); its complaints name the files.
off=()
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  mapfile -t off < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' <<<"$report" | sort -u)
  ((${#off[@]})) || { echo "$report"; exit 1; }  # clang-format itself failed
fi
if ((${#off[@]})); then
  echo "These files differ from .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${off[@]}"
  exit 1
fi
echo "${#files[@]} files match .clang-format"
