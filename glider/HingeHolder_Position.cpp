/*
 * Sets a world position but a local rotation, so the headings agree in the world only where both
 * objects' parents are turned alike.
 */
#include "glider/HingeHolder_Position.hpp"

#include "core/Zephlan.hpp"

namespace zephlan {

void HingeHolder_Position::onLateUpdate() {
  Object* p = paraglider.get();
  if (!p) return;
  transform().setPosition(p->transform().position() + Vec3(0, 10, 0));
  transform().setLocalEulerAngles(Vec3(0, p->transform().localEulerAngles().y, 0));
}

void HingeHolder_Position::reflect(TypeBuilder<HingeHolder_Position>& t) {
  t.field("paraglider", &HingeHolder_Position::paraglider);
}

}  // namespace zephlan
