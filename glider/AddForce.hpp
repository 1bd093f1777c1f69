#pragma once
// Pushes the control rig with the pilot's controls: sideways for the brakes and weight shift, forward
// for the brakes, backward for the accelerator, and with the wind; only while the glider is airborne.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Rigidbody;
}  // namespace zl

namespace zephlan {

class Paraglider2;
class InputManager;
class InteractionManager;

class AddForce : public Component {
 public:
  Ref<Paraglider2> paragliderScript;
  float input_BrakeLeft = 0;
  float input_BrakeRight = 0;
  float thrust_LeftRight = 0;
  float input_Brakes = 0;
  float thrust_Brakes = 0;
  float input_Accelerator = 0;
  float thrust_Accelerator = 0;
  float input_WightShift_Left = 0;
  float input_WightShift_Right = 0;
  float thrust_WightShift_Left = 0;
  float thrust_WightShift_Right = 0;
  Ref<Rigidbody> rb_HingeHolder;
  Ref<Rigidbody> rb_Hinge;
  Ref<Rigidbody> rb_HingeHolder2;  // declared only
  Ref<Rigidbody> rb_Hinge2;        // declared only
  ObjectRef mainMenu;
  Ref<InputManager> inputManagerScript;
  float inputSmoothMultiplier = 0;                // declared only
  Ref<InteractionManager> windInteractionScript;  // its windVelocity pushes the wing
  float windInteractionStrength = 0;
  Vec3 hing_eulerAngles{0, 0, 0};
  Quat hing_Rotation{1, 0, 0, 0};
  Vec3 paraglider_EulerAngels{0, 0, 0};
  Quat paraglider_Rotation{1, 0, 0, 0};

  void onStart() override;
  void onUpdate() override;
  void onFixedUpdate() override;

  static void reflect(TypeBuilder<AddForce>& t);
};

}  // namespace zephlan
