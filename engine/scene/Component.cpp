/*
 * Flips a component's enabled flag, then has its World refresh it.
 */
#include "engine/scene/Component.hpp"

#include "engine/scene/World.hpp"

namespace zl {

void Component::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  world().refreshComponent(*this);
}

}  // namespace zl
