#pragma once
// Averages the measured velocities of the wind bubbles near the glider into a smoothed wind velocity;
// its vertical part is the ridge lift.
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;
class WindBubble;
class Paraglider2;

class WindInteraction : public Component {
 public:
  float interactionDistance = 0;  // metres around the glider within which bubbles count
  float distance = 0;
  float averageDistance = 0;
  float distanceRatio = 0;
  Vec3 allVectorsAverage{0, 0, 0};
  int totalBubblesInteracting = 0;
  Vec3 allVectors{0, 0, 0};
  float allDistance = 0;
  float waitTime = 0;  // seconds of airborne, unpaused time before the wind acts
  float velocityX = 0, velocityY = 0, velocityZ = 0;
  float velocityX_Current = 0, velocityY_Current = 0, velocityZ_Current = 0;
  float velocity_Multiplier = 0;  // m/s per second toward the target
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;
  Vec3 windVector{0, 0, 0};  // the smoothed velocity, read by the interaction manager
  Vec3 liftVelocity{0, 0, 0};
  Ref<Paraglider2> paragliderScript;
  float windSpeed = 0;
  int framesToCount = 0;  // frames between two searches
  int framesToCount_Current = 0;
  float framesToCount_TimeBetween = 0;

  // State, not scene data.
  std::vector<ObjectRef> windBubbles;
  Ref<WindBubble> windBubbleScript;

  void onStart() override;
  void onUpdate() override;

  // The never-resting smoothing step shared with the interaction manager: down when above the target,
  // otherwise (equal included) up.
  static float smooth(float current, float target, float step) {
    return current > target ? current - step : current + step;
  }

  static void reflect(TypeBuilder<WindInteraction>& t);

 private:
  void search();
};

}  // namespace zephlan
