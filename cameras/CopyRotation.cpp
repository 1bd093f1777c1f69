#include "cameras/CopyRotation.hpp"

#include "core/Zephlan.hpp"

namespace zephlan {

void CopyRotation::onLateUpdate() {
  Object* source = positionToCopy.get();
  if (!source) return;
  transform().setPosition(source->transform().position());
  if (Object* h = hinge1.get()) hinge1_Y = h->transform().localPosition().y;
  // The heading is the source's local yaw, as the rig is built with the source at the top of its tree.
  if (hinge1_Y < -0.5f) transform().setEulerAngles(Vec3(0, source->transform().localEulerAngles().y, 0));
}

void CopyRotation::reflect(TypeBuilder<CopyRotation>& t) {
  t.field("positionToCopy", &CopyRotation::positionToCopy)
      .field("hinge1", &CopyRotation::hinge1)
      .field("hinge1_Y", &CopyRotation::hinge1_Y)
      .field("hinge1_CenterPoint", &CopyRotation::hinge1_CenterPoint)
      .field("cameraHolder", &CopyRotation::cameraHolder);
}

}  // namespace zephlan
