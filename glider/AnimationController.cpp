/*
 * Each update first gathers the state of the flight model and the controls into the public fields,
 * then writes all eight values to the Animator. The fields outlive the update, so a value whose
 * source is absent, or not read on the ground, goes out again as it last was.
 */
#include "glider/AnimationController.hpp"

#include "core/Zephlan.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/scene/World.hpp"
#include "glider/AddForce.hpp"
#include "glider/Paraglider2.hpp"

namespace zephlan {

void AnimationController::onUpdate() {
  Paraglider2* p = paragliderScript.get();
  if (p) {
    onGround = p->onGround;
    crashed = p->isCrashed;
  }
  if (onGround) {
    // On the ground the stall pose fades out at one unit per second; hands, lean and speed hold.
    if (stallRatio > 0)
      stallRatio -= world().time.dt();
    else
      stallRatio = 0;
  } else {
    if (AddForce* a = addForceScript.get()) {
      leftArm = a->input_BrakeLeft;
      rightArm = a->input_BrakeRight;
      leanLeft = a->input_WightShift_Left;
      leanRight = a->input_WightShift_Right;
    }
    if (p) {
      stallRatio = p->stallRatio;
      speed = p->speed;
    }
  }
  Animator* a = anim.get();
  // The fields above are already up to date, even with no Animator to receive them.
  if (!a) return;
  // The order of the names must match the value arrays below, since one index serves name, slot
  // and value.
  static const std::string kFloats[6] = {"HandLeft", "HandRight", "LeanLeft", "LeanRight", "StallRatio", "Speed"};
  static const std::string kBools[2] = {"OnGround", "Crashed"};
  // The slots point into one particular Animator, so they are looked up again as soon as anim
  // refers to another; the old pointers would write to the wrong one.
  if (slotsOf_.get() != a) {
    slotsOf_ = a->ref<Animator>();
    for (int i = 0; i < 6; ++i) slots_[i] = a->floatSlot(kFloats[i]);
    // The two bools follow the six floats, in slots 6 and 7.
    for (int i = 0; i < 2; ++i) slots_[6 + i] = a->boolSlot(kBools[i]);
  }
  const float floats[6] = {leftArm, rightArm, leanLeft, leanRight, stallRatio, speed};
  for (int i = 0; i < 6; ++i) {
    if (slots_[i])
      slots_[i]->f = floats[i];
    else
      a->setFloat(kFloats[i], floats[i]);
  }
  const bool bools[2] = {onGround, crashed};
  for (int i = 0; i < 2; ++i) {
    if (slots_[6 + i])
      slots_[6 + i]->b = bools[i];
    else
      a->setBool(kBools[i], bools[i]);
  }
}

void AnimationController::reflect(TypeBuilder<AnimationController>& t) {
  using A = AnimationController;
  t.field("anim", &A::anim)
      .field("leftArm", &A::leftArm)
      .field("rightArm", &A::rightArm)
      .field("leanLeft", &A::leanLeft)
      .field("leanRight", &A::leanRight)
      .field("stallRatio", &A::stallRatio)
      .field("speed", &A::speed)
      .field("onGround", &A::onGround)
      .field("crashed", &A::crashed)
      .field("addForceScript", &A::addForceScript)
      .field("paragliderScript", &A::paragliderScript);
}

}  // namespace zephlan
