/*
 * Finds the thermal bubble nearest the glider every few frames and eases a velocity toward that
 * bubble's own. search sets the target in velocityX, velocityY and velocityZ, and onUpdate moves
 * the matching _Current values toward it each frame, so the result changes gradually between
 * searches. InteractionManager reads the outcome from thermalWindVector, and the WindController
 * gets the lift speed.
 */
#include "atmosphere/ThermalInteraction.hpp"

#include "atmosphere/AtmosphereChecks.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/thermalBubble.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"

namespace zephlan {

void ThermalInteraction::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
}

// Resets the frame counter, rebuilds the bubble list from the tag and picks a new target. The list
// is built afresh because thermals come and go between searches.
void ThermalInteraction::search() {
  framesToCount_Current = 0;
  framesToCount_TimeBetween = 0;
  totalBubblesInteracting = 0;
  thermalBubbles.clear();
  for (Object* o : world().findAllWithTag("thermalBubble")) thermalBubbles.push_back(o->ref());
  // Measured from the paraglider when one is linked, else from this component's own object.
  const Vec3 me = paragliderScript ? paragliderScript->transform().position() : transform().position();
  // Only the single nearest bubble counts, waiting or released; on equal distances the first found stays.
  float best = 100000000.0f;
  Object* nearest = nullptr;
  for (const ObjectRef& r : thermalBubbles) {
    Object* o = r.get();
    if (!o) continue;
    distance = glm::length(o->transform().position() - me);
    if (distance < best) {
      best = distance;
      nearest = o;
    }
  }
  // Cleared when nothing was found, so no reference to an earlier bubble lingers.
  thermalBubbleNear = nearest ? nearest->ref() : ObjectRef();
  thermalBubble* b = nearest ? nearest->getComponent<thermalBubble>() : nullptr;
  thermalBubbleScript = b ? b->ref<thermalBubble>() : Ref<thermalBubble>();
  if (b && b->active) {
    distance = glm::length(nearest->transform().position() - me);
    sizeOfBubble = b->scaleOfBubble;
    // A scale of 1.5 and a radius of 40 reach 60 metres: at 55 the bubble acts, at 61 it does not.
    interactionDistanceCurrent = b->scaleOfBubble * b->radiusOfBubble;
    if (distance <= interactionDistanceCurrent) {
      totalBubblesInteracting += 1;
      Vec3 v = finiteOrZero(b->windVector);
      velocityX = v.x;
      velocityY = v.y;
      velocityZ = v.z;
    } else {
      velocityX = velocityY = velocityZ = 0;
    }
  } else {
    // A nearest bubble still waiting gives no lift, even if a released one farther away would
    // reach the glider.
    velocityX = velocityY = velocityZ = 0;
  }
}

void ThermalInteraction::onUpdate() {
  // While held, the wait, the search and the smoothing all stand still, and thermalWindVector
  // keeps its last value.
  if (Paraglider2* p = paragliderScript.get(); p && (p->onGround || p->isPaused || p->isSlewMode)) return;
  const float dt = world().time.dt();
  if (waitTime > 0) {
    waitTime -= dt;
    return;
  }
  // The counter runs from 0 up to framesToCount, so a value of 3 means a search on every fourth
  // update and 0 means one on each.
  if (framesToCount_Current == framesToCount) {
    search();
  } else {
    framesToCount_Current += 1;
    framesToCount_TimeBetween += dt;
  }
  // With a step of 0.04 and a target of 0.1 the velocity goes 0.04, 0.08, 0.12, 0.08, staying
  // within one step of the target.
  const float step = velocity_Multiplier * dt;
  velocityX_Current = smooth(velocityX_Current, velocityX, step);
  velocityY_Current = smooth(velocityY_Current, velocityY, step);
  velocityZ_Current = smooth(velocityZ_Current, velocityZ, step);
  liftVelocity = Vec3(0, velocityY_Current, 0);
  // The length drops the sign, so sinking also shows as a positive lift speed.
  liftSpeed = glm::length(liftVelocity);
  windVelociy = Vec3(velocityX_Current, 0, velocityZ_Current);
  thermalWindVector = Vec3(velocityX_Current, velocityY_Current, velocityZ_Current);
  if (WindController* wc = windControllerScript.get()) wc->currentThermalLift = liftSpeed;
}

void ThermalInteraction::reflect(TypeBuilder<ThermalInteraction>& t) {
  using T = ThermalInteraction;
  t.field("thermalBubbles", &T::thermalBubbles)
      .field("thermalBubbleNear", &T::thermalBubbleNear)
      .field("interactionDistanceCurrent", &T::interactionDistanceCurrent)
      .field("distance", &T::distance)
      .field("sizeOfBubble", &T::sizeOfBubble)
      .field("totalBubblesInteracting", &T::totalBubblesInteracting)
      .field("waitTime", &T::waitTime)
      .field("velocityX", &T::velocityX)
      .field("velocityY", &T::velocityY)
      .field("velocityZ", &T::velocityZ)
      .field("velocityX_Current", &T::velocityX_Current)
      .field("velocityY_Current", &T::velocityY_Current)
      .field("velocityZ_Current", &T::velocityZ_Current)
      .field("velocity_Multiplier", &T::velocity_Multiplier)
      .field("mainMenu", &T::mainMenu)
      .field("windControllerScript", &T::windControllerScript)
      .field("liftVelocity", &T::liftVelocity)
      .field("windVelociy", &T::windVelociy)
      .field("liftSpeed", &T::liftSpeed)
      .field("paragliderScript", &T::paragliderScript)
      .field("thermalWindVector", &T::thermalWindVector)
      .field("framesToCount", &T::framesToCount)
      .field("framesToCount_Current", &T::framesToCount_Current)
      .field("framesToCount_TimeBetween", &T::framesToCount_TimeBetween);
}

}  // namespace zephlan
