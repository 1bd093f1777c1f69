/*
 * Adds up frame time until the delay is reached, then requests the scene once; an empty name stops
 * the clock.
 */
#include "engine/scene/LoadSceneAfter.hpp"

#include "engine/scene/World.hpp"

namespace zl {

void LoadSceneAfter::onUpdate() {
  if (requested_ || sceneName.empty()) return;
  waited_ += world().time.dt();
  if (waited_ < delay) return;
  requested_ = true;
  world().loadScene(sceneName);
}

void registerSceneTypes() {
  if (!TypeRegistry::instance().has<LoadSceneAfter>()) TypeRegistry::instance().add<LoadSceneAfter>("LoadSceneAfter");
}

}  // namespace zl
