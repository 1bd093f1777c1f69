#pragma once
// Loosens and lightens the rig with speed: one body's angular drag and another's mass follow the flight
// model's adjusted speed ratio.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Rigidbody;
}  // namespace zl

namespace zephlan {

class Paraglider2;

class HingeBase : public Component {
 public:
  Ref<Paraglider2> paragliderScript;
  Ref<Rigidbody> ridgedBody;  // angular drag adjusted
  float startingAngularDrag = 0;
  Ref<Rigidbody> ridgedBody_Hinge1;  // mass adjusted
  float startingMass = 0;

  void onStart() override;
  void onFixedUpdate() override;

  static void reflect(TypeBuilder<HingeBase>& t);
};

}  // namespace zephlan
