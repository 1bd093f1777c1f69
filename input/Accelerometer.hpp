#pragma once
// Reads the device acceleration on mobile builds; kept for inspection, nothing uses the value.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class InputManager;

class Accelerometer : public Component {
 public:
  Vec3 acceleration{0, 0, 0};

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<Accelerometer>& t) { t.field("acceleration", &Accelerometer::acceleration); }

 private:
  ObjectRef mainMenuController;
  Ref<InputManager> inputMangerScript;
};

}  // namespace zephlan
