#pragma once
// The hinge rig of the earlier flight model (Paraglider), moved from the pilot's controls: the brakes and
// weight shift swing Hinge1_Position sideways from the rig's centre and roll it (the bank the wing
// shows), both brakes swing Hinge2_Position forward and the speed bar back. Hinge2_Position also leans
// against the glider's pitch, as a hanging pilot does, so the nose returns to the attitude the controls
// ask for. Each offset follows its target with a time constant; nothing moves once the glider is down.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class InputManager;
class Paraglider;

class ParagliderRig : public Component {
 public:
  Ref<Paraglider> paragliderScript;
  Ref<InputManager> inputManagerScript;  // found on the hub at start when not given
  ObjectRef centerPoint;
  ObjectRef hinge1_Position;       // sideways: turns
  ObjectRef hinge1_b;              // rolled with the sideways swing: the bank
  ObjectRef hinge2_Position;       // fore and aft: pitch and brake
  ObjectRef startHeading;          // at start the glider takes this object's heading (the scene's launch heading)
  float sideways_Brake = 0;        // m of sideways swing per unit of one brake
  float sideways_WeightShift = 0;  // m per unit of weight shift
  float forward_Brakes = 0;        // m forward per unit of both brakes
  float back_Accelerator = 0;      // m back at full speed bar
  float pitchHold = 0;             // m forward per degree of nose-down pitch
  float bank_PerMetre = 0;         // degrees of roll per metre of sideways swing
  float responseTime = 0.5f;       // seconds for an offset to close 63% of a change (0: at once)

  // State.
  float brakeLeft = 0, brakeRight = 0, weightShift = 0, accelerator = 0;
  float offsetX = 0, offsetZ = 0;  // of the two hinges from the centre, m

  void onStart() override;
  void onUpdate() override;
  static void reflect(TypeBuilder<ParagliderRig>& t);
};

}  // namespace zephlan
