#pragma once
// A wind holder that skims the terrain: it travels along its own forward axis at the wind speed and
// pitches nose down while above the terrain, nose up while below, so it rises over windward slopes and
// sinks behind ridges.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;
class BelowGroundTest;

class WindHolder2 : public Component {
 public:
  Ref<BelowGroundTest> belowGroundTestScript;
  float windDirection = 0;  // taken when created
  float windSpeed = 0;
  float rotationSpeedUp = 0;    // degrees per second nose down while above the terrain
  float rotationSpeedDown = 0;  // degrees per second nose up while below it
  bool isBellowTerrain = false;

  // State, not scene data.
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<WindHolder2>& t);
};

}  // namespace zephlan
