#!/usr/bin/env bash
# Fails when a C++ file of the project differs from .clang-format (run clang-format -i on the files it names).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t systemDirs < <("$root/scripts/system-dirs.sh")
mapfile -t files < <(find engine "${systemDirs[@]}" src tools tests bench server \
  \( -name '*.cpp' -o -name '*.hpp' \) -not -path '*/build/*' | sort)
off=()
for f in "${files[@]}"; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || off+=("$f")
done
if ((${#off[@]})); then
  echo "These files differ from .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${off[@]}"
  exit 1
fi
echo "${#files[@]} files match .clang-format"
