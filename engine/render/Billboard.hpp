#pragma once
// A camera-facing soft quad at its object's position, sized in metres times the object's scale.
#include "engine/math/MathTypes.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Billboard : public RenderListed<Billboard> {
 public:
  float size = 1;           // metres across
  Color color{1, 1, 1, 1};  // alpha is the opacity at the centre
  float softness = 0.5f;    // 0: a hard-edged disc, 1: fades from the centre out

  static void reflect(TypeBuilder<Billboard>& t);
};

}  // namespace zl
