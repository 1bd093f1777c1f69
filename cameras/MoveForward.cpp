/*
 * Steps along the current forward axis, scaled by frame time, so turning the object bends its
 * path.
 */
#include "cameras/MoveForward.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void MoveForward::onUpdate() {
  Transform& t = transform();
  t.setPosition(t.position() + t.forward() * world().time.dt() * movementSpeed);
}

void MoveForward::reflect(TypeBuilder<MoveForward>& t) { t.field("movementSpeed", &MoveForward::movementSpeed); }

}  // namespace zephlan
