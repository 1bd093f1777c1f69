#include "cameras/IntroCam.hpp"

#include <algorithm>

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void IntroCam::onStart() { isCamActive = true; }

void IntroCam::onLateUpdate() {
  if (!isCamActive) return;
  Object* target = targetObject.get();
  if (!target) return;  // nothing to fly to: hold still rather than fly off along the forward axis
  Transform& t = transform();
  float step = camSpeed * world().time.dt();
  // A long frame could carry the camera past the target and back forever without ever coming within
  // the arrival distance; no single move goes farther than the target is away.
  float before = glm::length(target->transform().position() - t.position());
  step = std::min(step, before);
  // Move first, then turn: each move follows the direction the camera faced at the end of last frame.
  t.setPosition(t.position() + t.forward() * step);
  t.lookAt(target->transform().position(), Vec3(0, 1, 0));
  distanceToUser = glm::length(t.position() - target->transform().position());
  if (distanceToUser < distanceToDeactivate) isCamActive = false;
}

void IntroCam::reflect(TypeBuilder<IntroCam>& t) {
  t.field("targetObject", &IntroCam::targetObject)
      .field("distanceToDeactivate", &IntroCam::distanceToDeactivate)
      .field("isCamActive", &IntroCam::isCamActive)
      .field("distanceToUser", &IntroCam::distanceToUser)
      .field("camSpeed", &IntroCam::camSpeed);
}

}  // namespace zephlan
