/*
 * Re-aims the object in the late update with world up as reference; without a target its rotation
 * stays.
 */
#include "cameras/LookAt.hpp"

#include "core/Zephlan.hpp"

namespace zephlan {

void LookAt::onLateUpdate() {
  if (Object* target = targetObject.get()) transform().lookAt(target->transform().position(), Vec3(0, 1, 0));
}

void LookAt::reflect(TypeBuilder<LookAt>& t) { t.field("targetObject", &LookAt::targetObject); }

}  // namespace zephlan
