#pragma once
// One thermal: a column of five bubbles released one after another from the terrain below it, each
// climbing at the thermal's speed to the cloud base. It turns with the wind, and removes itself once
// all five bubbles are gone.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;
class RayCastGround;
class thermalBubble;

class ThermalHolder : public Component {
 public:
  float windDirection = 0;
  float windSpeed = 0;      // half the controller's
  float terrainHeight = 0;  // 0 until the ground ray reports one
  Ref<RayCastGround> rayCastGround_Script;
  float thermal_VerticalVelocityMin = 0;
  float thermal_VerticalVelocityMax = 0;
  float thermal_VerticalVelocity = 0;  // this thermal's climb speed, drawn once
  float thermalWindSpeed = 0;          // the bubbles' downwind drift
  ObjectRef cloudBaseObject;
  float cloudBaseHeight = 0;
  bool thermalParticlesActive = false;
  Ref<thermalBubble> thermalBubble1, thermalBubble2, thermalBubble3, thermalBubble4, thermalBubble5;
  bool thermalsDebug = false;
  float radiusOfThermal = 0;  // bubble radius at size factor 1, metres
  float scaleSize = 0;        // this thermal's size factor, drawn once
  bool isThermalActive = false;
  float particalDistanceRender = 0;

  // State, not scene data.
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<ThermalHolder>& t);
};

}  // namespace zephlan
