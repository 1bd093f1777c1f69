#pragma once
// Turns the thermal bubble nearest the glider into a velocity for it: when that bubble is released and
// the glider is inside its present radius, its measured velocity (climb and drift) is the target, which
// a smoothed velocity follows at a fixed rate.
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;
class thermalBubble;
class Paraglider2;

class ThermalInteraction : public Component {
 public:
  std::vector<ObjectRef> thermalBubbles;
  ObjectRef thermalBubbleNear;
  float interactionDistanceCurrent = 0;  // present radius of the nearest bubble, metres
  float distance = 0;
  float sizeOfBubble = 0;
  int totalBubblesInteracting = 0;  // 1 when inside the nearest bubble at the last search
  float waitTime = 0;               // seconds of airborne, unpaused time before thermal lift begins
  float velocityX = 0, velocityY = 0, velocityZ = 0;
  float velocityX_Current = 0, velocityY_Current = 0, velocityZ_Current = 0;
  float velocity_Multiplier = 0;  // m/s per second toward the target
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;
  Vec3 liftVelocity{0, 0, 0};
  Vec3 windVelociy{0, 0, 0};
  float liftSpeed = 0;
  Ref<Paraglider2> paragliderScript;
  Vec3 thermalWindVector{0, 0, 0};  // the smoothed velocity, read by the interaction manager
  int framesToCount = 0;            // frames between two searches
  int framesToCount_Current = 0;
  float framesToCount_TimeBetween = 0;

  // State, not scene data.
  Ref<thermalBubble> thermalBubbleScript;

  void onStart() override;
  void onUpdate() override;

  // Moves toward the target by `step`; unlike the wind's smoothing it rests on an equal target.
  static float smooth(float current, float target, float step) {
    if (current > target) return current - step;
    if (current < target) return current + step;
    return current;
  }

  static void reflect(TypeBuilder<ThermalInteraction>& t);

 private:
  void search();
};

}  // namespace zephlan
