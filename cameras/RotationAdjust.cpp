#include "cameras/RotationAdjust.hpp"

namespace zl {

void RotationAdjust::onUpdate() { transform().setEulerAngles(Vec3(0, 0, 0)); }

}  // namespace zl
