/*
 * Turns the pilot's controls into two smoothed hinge offsets each frame. Start-up aligns the
 * glider and finds the input source; each update then copies the controls, works out a target for
 * each offset, eases the offsets toward the targets and writes them to the hinges. The glider's
 * own pitch feeds back into the fore-and-aft target.
 */
#include "glider/ParagliderRig.hpp"

#include <algorithm>
#include <cmath>

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider.hpp"
#include "input/InputManager.hpp"

namespace zephlan {

// Only the yaw is replaced; the glider keeps its pitch and roll. An input manager that is already
// set is kept, and if the hub lookup fails the reference stays empty.
void ParagliderRig::onStart() {
  if (Object* h = startHeading.get())
    if (Paraglider* p = paragliderScript.get()) {
      Vec3 e = p->transform().eulerAngles();
      p->transform().setEulerAngles(Vec3(e.x, h->transform().eulerAngles().y, e.z));
    }
  if (inputManagerScript) return;
  if (Object* hub = world().findWithTag("mainMenu"))
    if (auto* m = hub->getComponent<InputManager>()) inputManagerScript = m->ref<InputManager>();
}

void ParagliderRig::onUpdate() {
  Paraglider* p = paragliderScript.get();
  if (!p || p->isPaused || p->isSlewMode || p->onGround) return;
  // Without an input manager the four control values stand as they are, so values set from scene
  // data still drive the rig.
  if (InputManager* in = inputManagerScript.get()) {
    brakeLeft = in->input_BrakeLeft;
    brakeRight = in->input_BrakeRight;
    weightShift = in->input_WightShift_Left - in->input_WightShift_Right;
    // Negative input is cut to 0, so pulling back on the axis never moves the hinge forward.
    accelerator = std::max(in->platform_IsMobile ? (in->acceleratorPedal ? 1.0f : 0.0f) : in->input_Vertical, 0.0f);
  }
  // Pitch of the glider, positive nose down, folded to (-180, 180].
  float pitch = p->transform().eulerAngles().x;
  // A reading of 350 becomes -10, a slightly raised nose, instead of a huge nose-down lean.
  if (pitch > 180) pitch -= 360;

  // Left brake or weight shift left: the swing goes right of the centre, which turns the glider left.
  const float targetX = sideways_Brake * (brakeLeft - brakeRight) + sideways_WeightShift * weightShift;
  // Only the pull common to both brakes counts here: 0.8 left and 0.3 right give 0.3 forward,
  // while the difference of 0.5 swings sideways.
  const float targetZ =
      forward_Brakes * std::min(brakeLeft, brakeRight) - back_Accelerator * accelerator + pitchHold * pitch;
  const float dt = world().time.dt();
  // The exponential makes the easing independent of frame rate and keeps it from overshooting.
  // With a response time of 0.5 s and a 0.02 s frame, k is about 0.039.
  const float k = responseTime > 0 ? 1 - std::exp(-dt / responseTime) : 1.0f;
  offsetX += (targetX - offsetX) * k;
  offsetZ += (targetZ - offsetZ) * k;

  const Vec3 c = centerPoint ? centerPoint->transform().localPosition() : Vec3(0);
  if (Object* h = hinge1_Position.get()) {
    Vec3 l = h->transform().localPosition();
    h->transform().setLocalPosition(Vec3(c.x + offsetX, l.y, l.z));
  }
  // This sets the whole local rotation, so any pitch or yaw given to this object is lost.
  if (Object* h = hinge1_b.get()) h->transform().setLocalEulerAngles(Vec3(0, 0, bank_PerMetre * offsetX));
  if (Object* h = hinge2_Position.get()) {
    Vec3 l = h->transform().localPosition();
    h->transform().setLocalPosition(Vec3(l.x, l.y, c.z + offsetZ));
  }
}

void ParagliderRig::reflect(TypeBuilder<ParagliderRig>& t) {
  using R = ParagliderRig;
  t.field("paragliderScript", &R::paragliderScript)
      .field("inputManagerScript", &R::inputManagerScript)
      .field("centerPoint", &R::centerPoint)
      .field("hinge1_Position", &R::hinge1_Position)
      .field("hinge1_b", &R::hinge1_b)
      .field("hinge2_Position", &R::hinge2_Position)
      .field("startHeading", &R::startHeading)
      .field("sideways_Brake", &R::sideways_Brake)
      .field("sideways_WeightShift", &R::sideways_WeightShift)
      .field("forward_Brakes", &R::forward_Brakes)
      .field("back_Accelerator", &R::back_Accelerator)
      .field("pitchHold", &R::pitchHold)
      .field("bank_PerMetre", &R::bank_PerMetre)
      .field("responseTime", &R::responseTime)
      .field("brakeLeft", &R::brakeLeft)
      .field("brakeRight", &R::brakeRight)
      .field("weightShift", &R::weightShift)
      .field("accelerator", &R::accelerator)
      .field("offsetX", &R::offsetX)
      .field("offsetZ", &R::offsetZ);
}

}  // namespace zephlan
