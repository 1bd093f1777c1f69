#pragma once
// A free cloud made by a cloud spawner: it sits at the cloud base, drifts with the wind, grows to a
// random size, shrinks and removes itself.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;

class Cloud : public Component {
 public:
  ObjectRef cloud;  // the visual part; a random yaw at start
  float growTimeMultiplier = 0;
  float shrinkTimeMultiplier = 0;
  float growSizeMin = 0;
  float growSizeMax = 0;
  float growSize = 0;  // the final size drawn at start
  float growSizeCurrent = 0;
  bool hasGrown = false;
  float windspeed = 0;

  // State, not scene data.
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;

  void onStart() override;
  void onUpdate() override;

  // One frame of growth to `growSize`, then decay, of the size applied as a uniform local scale; shared
  // with CloudGrower, which like the cloud applies it together with the frame's drift.
  static void growthStep(bool& hasGrown, float& growSizeCurrent, float growSize, float grow, float shrink, float dt);

  static void reflect(TypeBuilder<Cloud>& t);
};

}  // namespace zephlan
