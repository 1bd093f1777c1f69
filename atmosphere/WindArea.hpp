#pragma once
// The box of air around the glider that carries the wind-bubble spawners (upwind) and killers
// (downwind): it follows the glider over the ground and turns with the wind direction.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;

class WindArea : public Component {
 public:
  float windDirection = 0;
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;
  ObjectRef mainPlayer;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<WindArea>& t);

 private:
  void follow();
};

}  // namespace zephlan
