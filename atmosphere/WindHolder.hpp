#pragma once
// A wind holder that flies straight downwind at the wind speed, carrying its wind bubbles; it removes
// itself once the wind has dropped to nothing.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;

class WindHolder : public Component {
 public:
  float windDirection = 0;  // taken when created
  float windSpeed = 0;

  // State, not scene data.
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;

  void onStart() override;
  void onFixedUpdate() override;

  static void reflect(TypeBuilder<WindHolder>& t);
};

}  // namespace zephlan
