/*
 * Keeps a thermal's cloud at the cloud base and starts its growth once the bubble is higher than
 * that. Each update copies the bubble's figures, puts the cloud back at its place and, above the
 * base, runs the growth step shared with Cloud. The copies let the cloud finish its life after the
 * bubble is gone.
 */
#include "scenery/CloudGrower.hpp"

#include "atmosphere/thermalBubble.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "scenery/Cloud.hpp"

namespace zephlan {

void CloudGrower::onStart() {
  transform().setLocalScale(Vec3(0));
  if (Object* c = cloud.get()) c->setActive(false);
  // The class name needs its namespace here, since the member thermalBubble hides it inside this
  // class.
  if (Object* b = thermalBubble.get())
    if (auto* s = b->getComponent<zephlan::thermalBubble>()) thermalBubbleScript = s->ref<zephlan::thermalBubble>();
  growSize = world().random.range(growSizeMin, growSizeMax);
  transform().setLocalEulerAngles(Vec3(0, static_cast<float>(world().random.range(0, 360)), 0));
}

void CloudGrower::onUpdate() {
  const float dt = world().time.dt();
  // Once the bubble is gone the last copied values stay.
  if (zephlan::thermalBubble* b = thermalBubbleScript.get()) {
    cloudBaseHeight = b->cloudBaseHeight;
    thermalBubbleHeight = b->transform().localPosition().y;
    thermalWindSpeed = b->thermalWindSpeed;
  }
  // Local x and z of 0 keep the cloud centred on its parent; the height is the one copied just
  // above.
  transform().setLocalPosition(Vec3(0, cloudBaseHeight, 0));
  // With a base of 1500, a bubble at 1500 is still too low and one at 1500.5 starts the growth. A
  // bubble that sinks back only pauses the growth: the visual part is not hidden again.
  if (thermalBubbleHeight > cloudBaseHeight) {
    if (Object* c = cloud.get()) c->setActive(true);
    hasReachedHeight = true;
    // The size is stepped before it is applied, so the scale and the removal test below use this
    // frame's value.
    Cloud::growthStep(hasGrown, growSizeCurrent, growSize, growTimeMultiplier, shrinkTimeMultiplier, dt);
    // Put back at its place next frame, so this drift never exceeds one frame's.
    const Vec3 next = transform().position() + transform().forward() * thermalWindSpeed * dt;
    transform().setLocalScaleAndPosition(Vec3(growSizeCurrent), next);
    // Only a size below 0 removes the cloud, so the starting size of 0 does not.
    if (growSizeCurrent < 0) world().destroy(&object());
  }
}

void CloudGrower::reflect(TypeBuilder<CloudGrower>& t) {
  using G = CloudGrower;
  t.field("thermalBubble", &G::thermalBubble)
      .field("thermalWindSpeed", &G::thermalWindSpeed)
      .field("cloudBaseHeight", &G::cloudBaseHeight)
      .field("thermalBubbleHeight", &G::thermalBubbleHeight)
      .field("hasReachedHeight", &G::hasReachedHeight)
      .field("growTimeMultiplier", &G::growTimeMultiplier)
      .field("shrinkTimeMultiplier", &G::shrinkTimeMultiplier)
      .field("growSizeMin", &G::growSizeMin)
      .field("growSizeMax", &G::growSizeMax)
      .field("growSize", &G::growSize)
      .field("growSizeCurrent", &G::growSizeCurrent)
      .field("hasGrown", &G::hasGrown)
      .field("cloud", &G::cloud);
}

}  // namespace zephlan
