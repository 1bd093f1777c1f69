/*
 * Controls travel in two stages: onUpdate() copies them from the InputManager into the input
 * fields, and onFixedUpdate() turns those fields into forces on rb_Hinge along this object's own
 * right and forward axes. The fields are the only link between the two, so physics steps that run
 * between updates reuse the last values. AnimationController reads the same fields to pose the
 * pilot.
 */
#include "glider/AddForce.hpp"

#include "atmosphere/InteractionManager.hpp"
#include "core/Zephlan.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"
#include "input/InputManager.hpp"

namespace zephlan {

// If no hub or no InputManager is found, references already set are left as they were.
void AddForce::onStart() {
  Object* hub = world().findWithTag("mainMenu");
  if (!hub) return;
  mainMenu = hub->ref();
  if (auto* m = hub->getComponent<InputManager>()) inputManagerScript = m->ref<InputManager>();
}

void AddForce::onUpdate() {
  if (InputManager* in = inputManagerScript.get()) {
    input_BrakeLeft = in->input_BrakeLeft;
    input_BrakeRight = in->input_BrakeRight;
    // The mobile pedal is either on or off, while the vertical axis elsewhere gives a graded
    // value.
    if (in->platform_IsMobile)
      input_Accelerator = in->acceleratorPedal ? 1.0f : 0.0f;
    else
      input_Accelerator = in->input_Vertical;
    input_WightShift_Left = in->input_WightShift_Left;
    input_WightShift_Right = in->input_WightShift_Right;
  }
  // A negative axis must not get through: the accelerator force is subtracted along forward, so a
  // negative input would push the rig ahead.
  if (input_Accelerator < 0) input_Accelerator = 0;
  // Forward force follows the mean of both brakes: one at 1 and the other at 0 give 0.5.
  input_Brakes = (input_BrakeLeft + input_BrakeRight) * 0.5f;

  // The hinge's angles are relative to its parent, while the glider's below are in world space.
  if (Rigidbody* h = rb_HingeHolder.get()) {
    hing_eulerAngles = h->transform().localEulerAngles();
    hing_Rotation = h->transform().rotation();
  }
  if (Paraglider2* p = paragliderScript.get()) {
    paraglider_EulerAngels = p->transform().eulerAngles();
    paraglider_Rotation = p->transform().rotation();
  }
}

void AddForce::onFixedUpdate() {
  Paraglider2* p = paragliderScript.get();
  Rigidbody* body = rb_Hinge.get();
  if (!p || !body || p->onGround) return;
  const Vec3 R = transform().right();
  const Vec3 Fw = transform().forward();
  // Left inputs push to the right and right inputs to the left, so equal ones cancel when their
  // thrusts match. With a brake thrust of 10, left 1 and right 0.25 leave 7.5 to the right.
  body->addForce(R * (thrust_LeftRight * input_BrakeLeft + thrust_WightShift_Left * input_WightShift_Left));
  body->addForce(-R * (thrust_LeftRight * input_BrakeRight + thrust_WightShift_Right * input_WightShift_Right));
  body->addForce(Fw * thrust_Brakes * input_Brakes);
  body->addForce(-Fw * thrust_Accelerator * input_Accelerator);
  // This force alone carries the time step as a factor, so windInteractionStrength is not on the
  // scale of the thrusts: at a step of 0.02 s, a strength of 50 gives a force equal to the wind
  // velocity.
  if (InteractionManager* wind = windInteractionScript.get())
    body->addForce(wind->windVelocity * windInteractionStrength * world().time.dt());
}

void AddForce::reflect(TypeBuilder<AddForce>& t) {
  using A = AddForce;
  // The two quaternions are not registered, only their Euler angle forms.
  t.field("paragliderScript", &A::paragliderScript)
      .field("input_BrakeLeft", &A::input_BrakeLeft)
      .field("input_BrakeRight", &A::input_BrakeRight)
      .field("thrust_LeftRight", &A::thrust_LeftRight)
      .field("input_Brakes", &A::input_Brakes)
      .field("thrust_Brakes", &A::thrust_Brakes)
      .field("input_Accelerator", &A::input_Accelerator)
      .field("thrust_Accelerator", &A::thrust_Accelerator)
      .field("input_WightShift_Left", &A::input_WightShift_Left)
      .field("input_WightShift_Right", &A::input_WightShift_Right)
      .field("thrust_WightShift_Left", &A::thrust_WightShift_Left)
      .field("thrust_WightShift_Right", &A::thrust_WightShift_Right)
      .field("rb_HingeHolder", &A::rb_HingeHolder)
      .field("rb_Hinge", &A::rb_Hinge)
      .field("rb_HingeHolder2", &A::rb_HingeHolder2)
      .field("rb_Hinge2", &A::rb_Hinge2)
      .field("mainMenu", &A::mainMenu)
      .field("inputManagerScript", &A::inputManagerScript)
      .field("inputSmoothMultiplier", &A::inputSmoothMultiplier)
      .field("windInteractionScript", &A::windInteractionScript)
      .field("windInteractionStrength", &A::windInteractionStrength)
      .field("hing_eulerAngles", &A::hing_eulerAngles)
      .field("paraglider_EulerAngels", &A::paraglider_EulerAngels);
}

}  // namespace zephlan
