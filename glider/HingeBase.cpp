/*
 * Sets one body's angular drag and another's mass at every physics step, working from the values
 * captured at start, so the changes do not build up from step to step.
 */
#include "glider/HingeBase.hpp"

#include "core/Zephlan.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "glider/Paraglider2.hpp"

namespace zephlan {

void HingeBase::onStart() {
  if (Rigidbody* b = ridgedBody_Hinge1.get()) startingMass = b->mass;
  if (Rigidbody* b = ridgedBody.get()) startingAngularDrag = b->angularDrag;
}

void HingeBase::onFixedUpdate() {
  Paraglider2* p = paragliderScript.get();
  if (!p) return;
  const float a = p->speedRatio_Adjusted;
  // With a starting drag of 4, a ratio of 0.25 leaves 3 and a ratio of 1 leaves none.
  if (Rigidbody* b = ridgedBody.get()) b->angularDrag = startingAngularDrag - startingAngularDrag * a;
  // Nothing limits the mass: the scene's starting mass must stay above 50.
  if (Rigidbody* b = ridgedBody_Hinge1.get()) b->mass = startingMass + a * -50.0f;
}

void HingeBase::reflect(TypeBuilder<HingeBase>& t) {
  t.field("paragliderScript", &HingeBase::paragliderScript)
      .field("ridgedBody", &HingeBase::ridgedBody)
      .field("startingAngularDrag", &HingeBase::startingAngularDrag)
      .field("ridgedBody_Hinge1", &HingeBase::ridgedBody_Hinge1)
      .field("startingMass", &HingeBase::startingMass);
}

}  // namespace zephlan
