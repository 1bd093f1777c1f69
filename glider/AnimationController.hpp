#pragma once
// Feeds the pilot's animation state machine from the controls and the flight model: hands on the
// brakes, leaning for weight shift, the stall, the airspeed, and whether the glider is down or crashed.
// The poses themselves (clips, states, transitions) are scene data of the Animator and its PoseDriver.
#include "core/Zephlan.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class AddForce;
class Paraglider2;

class AnimationController : public Component {
 public:
  Ref<Animator> anim;
  float leftArm = 0;      // "HandLeft"
  float rightArm = 0;     // "HandRight"
  float leanLeft = 0;     // "LeanLeft"
  float leanRight = 0;    // "LeanRight"
  float stallRatio = 0;   // "StallRatio"
  float speed = 0;        // "Speed"
  bool onGround = false;  // "OnGround"
  bool crashed = false;   // "Crashed"
  Ref<AddForce> addForceScript;
  Ref<Paraglider2> paragliderScript;

  void onUpdate() override;
  static void reflect(TypeBuilder<AnimationController>& t);

 private:
  // The Animator's storage of each parameter above, looked up once per Animator (null: of the other
  // kind, set by name so the Animator refuses it as before).
  Ref<Animator> slotsOf_;
  Animator::Param* slots_[8] = {};
};

}  // namespace zephlan
