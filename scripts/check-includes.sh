#!/usr/bin/env bash
# Fails when the simulator's components or the scene core include a third-party library that an engine
# library wraps: they reach SDL, GL, ImGui, Bullet and curl only through the engine's own headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pattern='^\s*#\s*include\s*[<"](SDL|SDL2/|GL/|epoxy/|imgui|backends/imgui|bullet/|btBullet|Bullet|LinearMath/|BulletCollision/|BulletDynamics/|curl/)'
dirs=()
for d in core session glider input atmosphere scenery cameras app engine/scene; do
  [ -d "$d" ] && dirs+=("$d")
done
hits=$(grep -rnE "$pattern" "${dirs[@]}" --include='*.cpp' --include='*.hpp' || true)
if [ -n "$hits" ]; then
  echo "Third-party headers included outside the engine library that wraps them:"
  echo "$hits"
  exit 1
fi
echo "no third-party includes in: ${dirs[*]}"
