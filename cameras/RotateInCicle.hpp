#pragma once
// Spins its object about its own up axis by a fixed angle each frame (so the rate follows the frame rate).
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class RotateInCicle : public Component {
 public:
  float rotateSpeed = 0;  // degrees per frame

  void onUpdate() override;
  static void reflect(TypeBuilder<RotateInCicle>& t);
};

}  // namespace zephlan
