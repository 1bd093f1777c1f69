/*
 * Runs a free cloud's life from its first frame to its removal. The start finds the wind on the
 * hub and draws the final size; each update then takes the current wind, steps the size, and
 * applies size and drift together. The size alone decides when the cloud goes.
 */
#include "scenery/Cloud.hpp"

#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void Cloud::growthStep(bool& hasGrown, float& growSizeCurrent, float growSize, float grow, float shrink, float dt) {
  if (!hasGrown && growSizeCurrent < growSize) growSizeCurrent += dt * grow;  // may overshoot by one frame
  // The flag is never cleared here; without it a cloud shrinking below its final size would start
  // growing again. With size 0.98, final size 1, grow 0.5, shrink 0.2 and dt 0.1, the size goes to
  // 1.03, the flag is set, and the frame ends at 1.01.
  if (!hasGrown && growSizeCurrent >= growSize) hasGrown = true;              // and shrinks in this same frame
  if (hasGrown) growSizeCurrent -= dt * shrink;
}

void Cloud::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
  growSize = world().random.range(growSizeMin, growSizeMax);
  // The random yaw goes on the visual part because the cloud's own rotation is overwritten with
  // the wind's heading each frame.
  if (Object* c = cloud.get())
    c->transform().setLocalEulerAngles(Vec3(0, static_cast<float>(world().random.range(0, 360)), 0));
  transform().setLocalScale(Vec3(growSizeCurrent));
}

void Cloud::onUpdate() {
  const float dt = world().time.dt();
  WindController* wc = windControllerScript.get();
  if (wc) windspeed = wc->windSpeed;
  // Must come before the drift, which follows forward(). Without a wind controller the heading is
  // 0 and the last wind speed stays.
  transform().setEulerAngles(Vec3(0, wc ? wc->windDirection : 0, 0));
  growthStep(hasGrown, growSizeCurrent, growSize, growTimeMultiplier, shrinkTimeMultiplier, dt);
  // Its own scale moves neither its place nor its heading, so the drift is the same before or after it.
  const Vec3 next = transform().position() + transform().forward() * windspeed * dt;
  transform().setLocalScaleAndPosition(Vec3(growSizeCurrent), next);
  if (growSizeCurrent < 0) world().destroy(&object());
}

void Cloud::reflect(TypeBuilder<Cloud>& t) {
  t.field("cloud", &Cloud::cloud)
      .field("growTimeMultiplier", &Cloud::growTimeMultiplier)
      .field("shrinkTimeMultiplier", &Cloud::shrinkTimeMultiplier)
      .field("growSizeMin", &Cloud::growSizeMin)
      .field("growSizeMax", &Cloud::growSizeMax)
      .field("growSize", &Cloud::growSize)
      .field("growSizeCurrent", &Cloud::growSizeCurrent)
      .field("hasGrown", &Cloud::hasGrown)
      .field("windspeed", &Cloud::windspeed);
}

}  // namespace zephlan
