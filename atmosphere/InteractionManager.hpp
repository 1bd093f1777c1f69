#pragma once
// Combines the wind and thermal velocities axis by axis (the stronger lift wins, lift and sink offset),
// smooths the result, moves the glider by it each frame and reports the wind and lift acting on it.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;
class WindInteraction;
class ThermalInteraction;
class Paraglider2;

class InteractionManager : public Component {
 public:
  Vec3 windVector{0, 0, 0};
  Vec3 thermalWindVector{0, 0, 0};
  float velocityX = 0, velocityY = 0, velocityZ = 0;
  float velocityX_Current = 0, velocityY_Current = 0, velocityZ_Current = 0;
  Vec3 totalVector{0, 0, 0};
  float interactionStrength = 0;  // factor on the glider's displacement
  float velocity_Multiplier = 0;  // m/s per second toward the target
  Ref<WindInteraction> windInteractionScript;
  Ref<ThermalInteraction> thermalInteractionScript;
  Ref<Paraglider2> paragliderScript;
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;
  Vec3 windVelocity{0, 0, 0};  // horizontal part, read by the control rig
  Vec3 liftVelocity{0, 0, 0};  // vertical part, read by the wind sound

  void onStart() override;
  void onUpdate() override;

  // One axis: both rising, the larger; both sinking, the stronger sink; else the sum.
  static float combine(float wind, float thermal) {
    if (wind > 0 && thermal > 0) return wind > thermal ? wind : thermal;
    if (wind < 0 && thermal < 0) return wind < thermal ? wind : thermal;
    return wind + thermal;
  }

  static void reflect(TypeBuilder<InteractionManager>& t);
};

}  // namespace zephlan
