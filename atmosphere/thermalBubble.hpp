#pragma once
// One rising bubble of a thermal: placed on the terrain under its holder, released by the holder, it
// accelerates to the thermal's climb speed, grows with its speed, drifts downwind, brakes above the
// cloud base and is removed. It measures its own velocity, which is the lift the glider feels in it.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class ThermalHolder;

class thermalBubble : public Component {
 public:
  Ref<ThermalHolder> thermalHolderScript;
  float currentHeight = 0;  // local height in the holder, which stands at height 0
  float verticalVeloctiy = 0;
  float verticalVelocityToReach = 0;
  float verticalVelocityMultiplier_Increase = 0;  // m/s per second below the cloud base
  float verticalVelocityMultiplier_Decrease = 0;  // m/s per second at and above it
  float terrainHeight = 0;                        // 0: not yet taken from the holder
  float cloudBaseHeight = 0;
  float thermalWindSpeed = 0;
  float scaleOfBubble = 0;
  float scaleOfBubbleMax = 0;
  bool active = false;  // released: it moves and gives lift
  ObjectRef particles;
  bool thermalParticlesActive = false;
  ObjectRef sphereVisual;
  Vec3 windVector{0, 0, 0};  // measured velocity, m/s
  int framesToCount = 0;     // frames between two velocity measurements, at least 1
  int framesToCount_Current = 0;
  float framesToCount_TimeBetween = 0;
  Vec3 positionNew{0, 0, 0};
  Vec3 positionOld{0, 0, 0};
  float radiusOfBubble = 0;
  float distance_FromMainPlayer = 0;
  float particleDistanceRender = 0;

  // State, not scene data.
  ObjectRef mainPlayer;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<thermalBubble>& t);

 private:
  void restartMeasurement();
};

}  // namespace zephlan
