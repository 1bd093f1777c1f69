#pragma once
// A parcel of wind carried by a wind holder: it measures its own velocity (the wind plus the rise or
// fall the terrain gives its holder), tells the glider's distance, and shows particles that fly at the
// wind speed, green in rising air and red in sinking air.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class ParticleSystem;
}  // namespace zl

namespace zephlan {

class WindController;

class WindBubble : public Component {
 public:
  static constexpr Color kYellow{1, 235.0f / 255, 4.0f / 255, 1};
  static constexpr Color kGreen{0, 1, 0, 1};
  static constexpr Color kRed{1, 0, 0, 1};

  ObjectRef windHolder;  // the holder whose pitch colours the particles
  float windSpeed = 0;
  Vec3 positionNew{0, 0, 0};
  Vec3 positionOld{0, 0, 0};
  Vec3 windVector{0, 0, 0};  // measured velocity, m/s
  float rotationRatio = 0;
  float rotationX = 0;  // holder pitch, degrees, positive nose up
  float waitTime = 0;   // seconds before the colour follows the pitch
  Color lerpedColorToGreen = kYellow;
  float lerpValueToGreen = 0;
  Color lerpedColorToRed = kYellow;
  float lerpValueToRed = 0;
  ObjectRef particles;
  float distance_FromMainPlayer = 0;
  float particleDistanceRender = 0;
  int framesToCount = 0;  // frames between two velocity measurements, at least 1
  int framesToCount_Current = 0;
  float framesToCount_TimeBetween = 0;

  // State, not scene data.
  Ref<ParticleSystem> ps;
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;
  ObjectRef mainPlayer;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<WindBubble>& t);
};

}  // namespace zephlan
