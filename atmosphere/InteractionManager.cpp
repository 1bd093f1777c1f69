/*
 * Merges what the wind and thermal components measured into one velocity and shifts its own object
 * by it. Each frame runs in a fixed order: fetch both vectors, replace non-finite ones by zero,
 * combine per axis, smooth, move, then report speeds to the WindController found in onStart.
 */
#include "atmosphere/InteractionManager.hpp"

#include "atmosphere/AtmosphereChecks.hpp"
#include "atmosphere/ThermalInteraction.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/WindInteraction.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"

namespace zephlan {

void InteractionManager::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
}

void InteractionManager::onUpdate() {
  const float dt = world().time.dt();
  // If a source is gone, its last vector stays in the field and keeps acting.
  if (WindInteraction* w = windInteractionScript.get()) windVector = w->windVector;
  if (ThermalInteraction* th = thermalInteractionScript.get()) thermalWindVector = th->thermalWindVector;
  // The last guard before the glider: whatever a source did, no NaN or infinity moves it.
  windVector = finiteOrZero(windVector);
  thermalWindVector = finiteOrZero(thermalWindVector);
  // With wind 2 and thermal 3 an axis gets 3, not 5; with wind -1 and thermal 3 it gets 2.
  velocityX = combine(windVector.x, thermalWindVector.x);
  velocityY = combine(windVector.y, thermalWindVector.y);
  velocityZ = combine(windVector.z, thermalWindVector.z);
  // The speed change for this frame: a multiplier of 2 at 0.02 s gives 0.04 m/s.
  const float step = velocity_Multiplier * dt;
  velocityX_Current = WindInteraction::smooth(velocityX_Current, velocityX, step);
  velocityY_Current = WindInteraction::smooth(velocityY_Current, velocityY, step);
  velocityZ_Current = WindInteraction::smooth(velocityZ_Current, velocityZ, step);
  totalVector = Vec3(velocityX_Current, velocityY_Current, velocityZ_Current);
  // On the ground, in slew mode or paused just the move is skipped; smoothing and reporting go on.
  // With no paraglider linked the object still moves.
  Paraglider2* p = paragliderScript.get();
  if (!p || (!p->onGround && !p->isSlewMode && !p->isPaused))
    transform().setPosition(transform().position() + totalVector * dt * interactionStrength);
  windVelocity = Vec3(velocityX_Current, 0, velocityZ_Current);
  liftVelocity = Vec3(0, velocityY_Current, 0);
  if (WindController* wc = windControllerScript.get()) {
    // Lengths carry no sign, so a sink of 2 m/s is reported as 2, the same as a climb of 2.
    wc->currentWindSpeed = glm::length(windVelocity);
    wc->currentTotalLift = glm::length(liftVelocity);
  }
}

// The hub and controller references are listed here too, but onStart overwrites them when it finds
// the tagged hub.
void InteractionManager::reflect(TypeBuilder<InteractionManager>& t) {
  using M = InteractionManager;
  t.field("windVector", &M::windVector)
      .field("thermalWindVector", &M::thermalWindVector)
      .field("velocityX", &M::velocityX)
      .field("velocityY", &M::velocityY)
      .field("velocityZ", &M::velocityZ)
      .field("velocityX_Current", &M::velocityX_Current)
      .field("velocityY_Current", &M::velocityY_Current)
      .field("velocityZ_Current", &M::velocityZ_Current)
      .field("totalVector", &M::totalVector)
      .field("interactionStrength", &M::interactionStrength)
      .field("velocity_Multiplier", &M::velocity_Multiplier)
      .field("windInteractionScript", &M::windInteractionScript)
      .field("thermalInteractionScript", &M::thermalInteractionScript)
      .field("paragliderScript", &M::paragliderScript)
      .field("mainMenu", &M::mainMenu)
      .field("windControllerScript", &M::windControllerScript)
      .field("windVelocity", &M::windVelocity)
      .field("liftVelocity", &M::liftVelocity);
}

}  // namespace zephlan
