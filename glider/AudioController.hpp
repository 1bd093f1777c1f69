#pragma once
// The flight sounds: wind noise whose volume follows the airspeed, a lift sound whose volume follows the
// lift the glider is in, and the variometer, silent while sinking and rising in pitch (and, its clip
// being a beep, in beep rate) with the climb up to four times the normal rate. All three fall silent
// while the flight is paused or in slew mode.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class AudioSource;
}  // namespace zl

namespace zephlan {

class InteractionManager;

class Paraglider2;

class AudioController : public Component {
 public:
  Ref<AudioSource> audio_Wind;
  Ref<AudioSource> audio_Thermal;
  Ref<AudioSource> audio_Verometer;
  Ref<Paraglider2> paragliderScript;
  float liftSpeed = 0;  // length of the lift velocity, m/s
  float liftRatio = 0;  // lift-sound volume, 0 to 1
  float maxLiftSpeed = 0;
  float verticalSpeed_WorldSpace = 0;
  float maxVerticalSpeed = 0;
  float verticalSpeedRatio = 0;
  // The lift-from-wind component whose liftVelocity is heard. Left empty in the scene data, the one on
  // the flight model's object is taken at start.
  Ref<InteractionManager> windInteractionScript;

  void onStart() override;
  void onUpdate() override;
  Vec3 liftVelocity() const;  // of windInteractionScript, or zero

  static void reflect(TypeBuilder<AudioController>& t);
};

}  // namespace zephlan
