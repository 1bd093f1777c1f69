/*
 * Switches off collisions between the listed layer pairs while enabled and restores them when
 * disabled. Enabling parses each entry and records in `applied_` just the pairs it switched off
 * itself, which is what disabling turns back on.
 */
#include "engine/physics/PhysicsLayerSettings.hpp"

#include <cstdlib>

#include "engine/loop/Log.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace zl {

bool PhysicsLayerSettings::parsePair(const std::string& text, int& a, int& b) {
  auto dash = text.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 >= text.size()) return false;
  char* end = nullptr;
  long x = std::strtol(text.c_str(), &end, 10);
  // The first number must end exactly at the dash: "3-12" gives 3 and 12, while "3 -12" stops at
  // the space and fails. `a` and `b` stay untouched on failure.
  if (end != text.c_str() + dash) return false;
  long y = std::strtol(text.c_str() + dash + 1, &end, 10);
  if (*end != '\0' || x < 0 || x > 31 || y < 0 || y > 31) return false;
  a = static_cast<int>(x);
  b = static_cast<int>(y);
  return true;
}

void PhysicsLayerSettings::onEnable() {
  PhysicsWorld* pw = PhysicsWorld::of(world());
  if (!pw) return;
  for (const std::string& s : ignoreCollisions) {
    int a = 0, b = 0;
    if (!parsePair(s, a, b)) {
      Log::warning("PhysicsLayerSettings on '" + object().path() + "': \"" + s +
                   "\" is not a pair of layers \"a-b\" (0-31); skipped");
      continue;
    }
    if (!pw->layersCollide(a, b)) continue;  // someone else's setting; not ours to undo
    pw->setLayerCollision(a, b, false);
    applied_.push_back({a, b});
  }
}

void PhysicsLayerSettings::onDisable() {
  if (PhysicsWorld* pw = PhysicsWorld::of(world()))
    for (auto [a, b] : applied_) pw->setLayerCollision(a, b, true);
  // Emptied so that the next enable starts a fresh record.
  applied_.clear();
}

void PhysicsLayerSettings::reflect(TypeBuilder<PhysicsLayerSettings>& t) {
  t.field("ignoreCollisions", &PhysicsLayerSettings::ignoreCollisions);
}

}  // namespace zl
