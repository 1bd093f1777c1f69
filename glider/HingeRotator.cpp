/*
 * Zeroes local pitch and yaw along with each copy, so any other turn of this object belongs on its
 * parent.
 */
#include "glider/HingeRotator.hpp"

#include "core/Zephlan.hpp"

namespace zephlan {

void HingeRotator::onUpdate() {
  Object* h = hingJoint.get();
  if (!h) return;
  transform().setLocalEulerAngles(Vec3(0, 0, h->transform().localEulerAngles().z));
}

void HingeRotator::reflect(TypeBuilder<HingeRotator>& t) { t.field("hingJoint", &HingeRotator::hingJoint); }

}  // namespace zephlan
