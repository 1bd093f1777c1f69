#!/usr/bin/env bash
# Checks the include layering the build relies on:
#  1. the simulator's components and the scene core include no third-party library that an engine library
#     wraps: they reach SDL, GL, ImGui, Bullet and curl only through the engine's own headers;
#  2. no public engine header includes one either (they stay behind .cpp files and private/ headers);
#  3. SDL is included one way, as <SDL.h>;
#  4. a library's private/ headers are included by that library (and its tests) only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0
report() {
  echo "$1"
  echo "$2"
  status=1
}

pattern='^\s*#\s*include\s*[<"](SDL|SDL2/|GL/|epoxy/|imgui|backends/imgui|bullet/|btBullet|Bullet|LinearMath/|BulletCollision/|BulletDynamics/|curl/)'
dirs=()
# The system's folders as CMakeLists.txt lists them, the server, and the scene core.
while IFS= read -r d; do dirs+=("$d"); done < <("$root/scripts/system-dirs.sh")
dirs+=(server engine/scene)
hits=$(grep -rnE "$pattern" "${dirs[@]}" --include='*.cpp' --include='*.hpp' || true)
[ -n "$hits" ] && report "Third-party headers included outside the engine library that wraps them:" "$hits"

public_headers=$(find engine -name '*.hpp' -not -path '*/private/*' | sort)
hits=$(grep -nE "$pattern" $public_headers /dev/null || true)
[ -n "$hits" ] && report "Third-party headers in public engine headers (move them to the .cpp or a private/ header):" "$hits"

hits=$(grep -rnE '^\s*#\s*include\s*[<"]SDL2/' --include='*.cpp' --include='*.hpp' --include='*.h' \
  --exclude-dir=build --exclude-dir='build-*' . || true)
[ -n "$hits" ] && report "SDL is included as <SDL.h> (the SDL2 target's include folder):" "$hits"

hits=""
while IFS= read -r line; do
  file=${line%%:*}
  lib=$(sed -nE 's#.*"(engine/[a-z_]+)/private/.*#\1#p' <<<"$line")
  case "$file" in
    ./"$lib"/* | ./tests/"$lib"/*) ;;
    *) hits+="$line"$'\n' ;;
  esac
done < <(grep -rnE '^\s*#\s*include\s*"engine/[a-z_]+/private/' --include='*.cpp' --include='*.hpp' \
  --exclude-dir=build --exclude-dir='build-*' . || true)
[ -n "$hits" ] && report "Private headers included from outside their library:" "$hits"
hits=$(grep -nE '^\s*#\s*include\s*"engine/[a-z_]+/private/' $public_headers /dev/null || true)
[ -n "$hits" ] && report "Public headers may not include private ones:" "$hits"

[ $status -eq 0 ] && echo "include layering holds (components: ${dirs[*]})"
exit $status
