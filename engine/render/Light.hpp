#pragma once
// The sun: a directional light shining along its object's forward axis.
#include "engine/math/MathTypes.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Light : public RenderListed<Light> {
 public:
  Color color{1.0f, 0.96f, 0.88f, 1};
  float intensity = 1;
  bool shadows = true;  // casts the shadow when the quality level has shadows

  Vec3 direction() const;                 // the way the light travels (world, unit)
  static Light* sun(const World& world);  // the first live light, or null

  static void reflect(TypeBuilder<Light>& t);
};

}  // namespace zl
