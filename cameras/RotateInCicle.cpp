/*
 * Turns the object by rotateSpeed on each update; a negative value reverses the spin, zero stops
 * it.
 */
#include "cameras/RotateInCicle.hpp"

#include "core/Zephlan.hpp"

namespace zephlan {

void RotateInCicle::onUpdate() { transform().rotate(Vec3(0, 1, 0), rotateSpeed, Space::Self); }

void RotateInCicle::reflect(TypeBuilder<RotateInCicle>& t) { t.field("rotateSpeed", &RotateInCicle::rotateSpeed); }

}  // namespace zephlan
