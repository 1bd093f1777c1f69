/*
 * Registers the two animation components, skipping a type already present, so calling it again
 * adds nothing twice.
 */
#include "engine/anim/AnimTypes.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/anim/PoseDriver.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

void registerAnimTypes() {
  auto& r = TypeRegistry::instance();
  if (!r.has<Animator>()) r.add<Animator>("Animator");
  if (!r.has<PoseDriver>()) r.add<PoseDriver>("PoseDriver");
}

}  // namespace zl
