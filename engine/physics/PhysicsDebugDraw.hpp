#pragma once
// What the physics world draws its colliders, contacts and joints with; the renderer implements it.
#include "engine/math/MathTypes.hpp"

namespace zl {

class PhysicsDebugDraw {
 public:
  virtual ~PhysicsDebugDraw() = default;
  virtual void drawLine(Vec3 from, Vec3 to, Color color) = 0;  // world space
};

}  // namespace zl
