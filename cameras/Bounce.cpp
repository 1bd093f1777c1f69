/*
 * Pushes a hinge body to and fro with the wind. onStart looks up the wind controller once;
 * onUpdate then runs a countdown, shapes it through a curve and scales the force by wind speed.
 */
#include "cameras/Bounce.hpp"

#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void Bounce::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* w = hub->getComponent<WindController>()) windControllerScript = w->ref<WindController>();
  }
}

void Bounce::onUpdate() {
  float dt = world().time.dt();
  // The frame that brings the timer below zero applies no force; the next one draws a new length
  // and flips the direction.
  if (bounceTime_Current < 0) {
    bounceTime = world().random.range(bounceTime_Min, bounceTime_Max);
    bounceTime_Current = bounceTime;
    isUp = !isUp;
  } else {
    bounceTime_Current -= dt;
  }
  if (bounceTime_Current <= 0) return;

  WindController* wind = windControllerScript.get();
  if (!wind) return;  // no weather to follow: no bobbing
  // Keeps the divisor below at 1 or more. The countdown has already run, so the rhythm continues
  // without wind.
  if (wind->settings_WindSpeed_MPH < 1) return;

  // Read at the fraction left: 0.5 s of 2 s gives 0.25.
  bounceRatio = curve_Bounce.evaluate(bounceTime_Current / bounceTime);
  // 2.23694 turns m/s into mph: 5 m/s against a setting of 10 gives about 1.12.
  windSpeedRatio = wind->currentWindSpeed * 2.23694f / static_cast<float>(wind->settings_WindSpeed_MPH);
  Rigidbody* body = rb_Hinge.get();
  if (!body) return;
  float s = isUp ? 1.0f : -1.0f;
  Transform& t = transform();
  body->addForce(t.forward() * bounceRatio * forceForwardMultiplier * dt * windSpeedRatio * s, ForceMode::Force);
  body->addForce(t.right() * bounceRatio * forceRightMultiplier * dt * windSpeedRatio * s, ForceMode::Force);
}

void Bounce::reflect(TypeBuilder<Bounce>& t) {
  t.field("bounceTime_Min", &Bounce::bounceTime_Min)
      .field("bounceTime_Max", &Bounce::bounceTime_Max)
      .field("bounceTime", &Bounce::bounceTime)
      .field("bounceTime_Current", &Bounce::bounceTime_Current)
      .field("isUp", &Bounce::isUp)
      .field("windSpeedRatio", &Bounce::windSpeedRatio)
      .field("bounceRatio", &Bounce::bounceRatio)
      .field("rb_Hinge", &Bounce::rb_Hinge)
      .field("forceRightMultiplier", &Bounce::forceRightMultiplier)
      .field("forceForwardMultiplier", &Bounce::forceForwardMultiplier)
      .field("curve_Bounce", &Bounce::curve_Bounce);
}

}  // namespace zephlan
