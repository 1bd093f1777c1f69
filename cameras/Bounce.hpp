#pragma once
// Makes the wing bob in wind: pushes the rig's hinge body along its own forward and right axes with a
// smooth pulse that reverses direction every random half-period, scaled by the wind now over the wind set.
#include "core/Zephlan.hpp"
#include "engine/math/Curve.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Rigidbody;
}  // namespace zl

namespace zephlan {

class WindController;

class Bounce : public Component {
 public:
  float bounceTime_Min = 0;      // s, shortest half-period
  float bounceTime_Max = 0;      // s, longest half-period
  float bounceTime = 0;          // s, the current half-period
  float bounceTime_Current = 0;  // s left in the current half-period
  bool isUp = false;             // direction of the current half-period
  float windSpeedRatio = 0;      // current wind over the set wind
  float bounceRatio = 0;         // the pulse shape's value this frame
  Ref<Rigidbody> rb_Hinge;       // the rig's hinge body that is pushed
  float forceRightMultiplier = 0;
  float forceForwardMultiplier = 0;
  Curve curve_Bounce{{{0, 1, 0, 0}, {1, 0, 0, 0}}};  // pulse shape over the fraction still to run

  void onStart() override;
  void onUpdate() override;
  static void reflect(TypeBuilder<Bounce>& t);

 private:
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;
};

}  // namespace zephlan
