/*
 * Turns the velocities measured by nearby wind bubbles into one target velocity and moves the
 * current velocity toward it a step at a time. A periodic search rebuilds the target from each
 * bubble's speed, distance and vector, while the smoothing also runs on the frames between
 * searches. The result goes out as windVector and liftVelocity, and its vertical part is written
 * to the WindController found at start.
 */
#include "atmosphere/WindInteraction.hpp"

#include "atmosphere/AtmosphereChecks.hpp"
#include "atmosphere/WindBubble.hpp"
#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"

namespace zephlan {

void WindInteraction::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
}

void WindInteraction::search() {
  framesToCount_Current = 0;
  framesToCount_TimeBetween = 0;
  totalBubblesInteracting = 0;
  allVectors = Vec3(0);
  allDistance = 0;
  windBubbles.clear();
  for (Object* o : world().findAllWithTag("windBubble")) windBubbles.push_back(o->ref());
  for (const ObjectRef& r : windBubbles) {
    Object* o = r.get();
    WindBubble* b = o ? o->getComponent<WindBubble>() : nullptr;
    if (!b) continue;
    windBubbleScript = b->ref<WindBubble>();
    windSpeed = b->windSpeed;
    // A bubble without wind speed is left out of the count as well, so it cannot dilute the mean.
    if (windSpeed == 0) continue;
    distance = b->distance_FromMainPlayer;
    // The negated form also rejects a NaN distance, which would otherwise spoil allDistance.
    if (!(distance < interactionDistance)) continue;
    totalBubblesInteracting += 1;
    allVectors += b->windVector;
    allDistance += distance;
  }
  if (totalBubblesInteracting >= 1) {
    // The weight is the mean distance's share of the reach, applied to the mean velocity as a whole.
    averageDistance = allDistance / static_cast<float>(totalBubblesInteracting);
    // Distances of 20 and 40 with a reach of 100 average 30, so the ratio is 0.3 and the mean
    // velocity keeps 30 percent of its strength.
    distanceRatio = averageDistance / interactionDistance;
    allVectorsAverage = finiteOrZero(allVectors / static_cast<float>(totalBubblesInteracting) * distanceRatio);
    velocityX = allVectorsAverage.x;
    velocityY = allVectorsAverage.y;
    velocityZ = allVectorsAverage.z;
  } else {
    // No bubble counted: nothing to average, and no 0/0 may reach the fields.
    averageDistance = 0;
    distanceRatio = 0;
    allVectorsAverage = Vec3(0);
    // Only the target drops to 0; the current velocity still fades step by step in onUpdate().
    velocityX = velocityY = velocityZ = 0;
  }
}

void WindInteraction::onUpdate() {
  // On the ground, paused or in slew mode everything holds, including waitTime, windVector and the
  // last ridge lift. Without a paraglider the update goes ahead.
  if (Paraglider2* p = paragliderScript.get(); p && (p->onGround || p->isPaused || p->isSlewMode)) return;
  const float dt = world().time.dt();
  if (waitTime > 0) {
    waitTime -= dt;
    return;
  }
  // With framesToCount at 2, two frames count up and the third searches; at 0 every frame
  // searches.
  if (framesToCount_Current == framesToCount) {
    search();
  } else {
    framesToCount_Current += 1;
    framesToCount_TimeBetween += dt;
  }
  const float step = velocity_Multiplier * dt;
  velocityX_Current = smooth(velocityX_Current, velocityX, step);
  velocityY_Current = smooth(velocityY_Current, velocityY, step);
  velocityZ_Current = smooth(velocityZ_Current, velocityZ, step);
  windVector = Vec3(velocityX_Current, velocityY_Current, velocityZ_Current);
  // windVector already contains this vertical part, so adding the two would count the lift twice.
  liftVelocity = Vec3(0, velocityY_Current, 0);
  if (WindController* wc = windControllerScript.get()) wc->currentRidgeLift = velocityY_Current;
}

void WindInteraction::reflect(TypeBuilder<WindInteraction>& t) {
  using W = WindInteraction;
  t.field("interactionDistance", &W::interactionDistance)
      .field("distance", &W::distance)
      .field("averageDistance", &W::averageDistance)
      .field("distanceRatio", &W::distanceRatio)
      .field("allVectorsAverage", &W::allVectorsAverage)
      .field("totalBubblesInteracting", &W::totalBubblesInteracting)
      .field("allVectors", &W::allVectors)
      .field("allDistance", &W::allDistance)
      .field("waitTime", &W::waitTime)
      .field("velocityX", &W::velocityX)
      .field("velocityY", &W::velocityY)
      .field("velocityZ", &W::velocityZ)
      .field("velocityX_Current", &W::velocityX_Current)
      .field("velocityY_Current", &W::velocityY_Current)
      .field("velocityZ_Current", &W::velocityZ_Current)
      .field("velocity_Multiplier", &W::velocity_Multiplier)
      .field("mainMenu", &W::mainMenu)
      .field("windControllerScript", &W::windControllerScript)
      .field("windVector", &W::windVector)
      .field("liftVelocity", &W::liftVelocity)
      .field("paragliderScript", &W::paragliderScript)
      .field("windSpeed", &W::windSpeed)
      .field("framesToCount", &W::framesToCount)
      .field("framesToCount_Current", &W::framesToCount_Current)
      .field("framesToCount_TimeBetween", &W::framesToCount_TimeBetween);
}

}  // namespace zephlan
