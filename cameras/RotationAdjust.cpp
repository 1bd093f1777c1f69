/*
 * Writes zero Euler angles each update, discarding any rotation set earlier.
 */
#include "cameras/RotationAdjust.hpp"

#include "core/Zephlan.hpp"

namespace zephlan {

void RotationAdjust::onUpdate() { transform().setEulerAngles(Vec3(0, 0, 0)); }

}  // namespace zephlan
