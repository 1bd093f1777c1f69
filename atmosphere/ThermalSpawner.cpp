/*
 * Counts down a random wait and then creates a thermal at the spawner's place, as long as the
 * glider is near enough. onStart draws the first wait, and onUpdate turns the spawner with the
 * wind, checks the distance, and either spawns and draws again or lets the wait run. The last
 * holder's isThermalActive flag decides whether the countdown may proceed.
 */
#include "atmosphere/ThermalSpawner.hpp"

#include "atmosphere/ThermalHolder.hpp"
#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void ThermalSpawner::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
  // Must follow the controller lookup, which supplies the limits; without a controller the wait is
  // drawn between 0 and 0.
  drawWait();
}

void ThermalSpawner::drawWait() {
  WindController* wc = windControllerScript.get();
  float lo = wc ? wc->thermalTimeToSpawn_Min : 0, hi = wc ? wc->thermalTimeToSpawn_Max : 0;
  thermalTimeToSpawn_Selected = world().random.range(lo, hi);
  thermalTimeToSpawn_Current = thermalTimeToSpawn_Selected;
}

void ThermalSpawner::onUpdate() {
  WindController* wc = windControllerScript.get();
  // The new holder is created with this rotation, so it starts out facing the wind.
  transform().setEulerAngles(Vec3(0, wc ? wc->windDirection : 0, 0));
  Object* g = mainPlayer.get();
  if (!g)
    if (Object* found = world().findWithTag("mainPlayer")) {
      mainPlayer = found->ref();
      g = found;
    }
  // The spawner's own height counts, the glider's does not.
  Vec3 ground(0);
  if (g) {
    const Vec3 p = g->transform().position();
    ground = Vec3(p.x, 0, p.z);
  }
  // A spawner at height 400 and 300 metres away across the ground is 500 from the glider.
  distanceFromPlayer = glm::length(transform().position() - ground);
  // Without a controller the limit is 0, which no distance is below, so nothing spawns. Out of
  // range the wait is frozen, not reset.
  if (distanceFromPlayer >= (wc ? wc->thermalSpawnDistance : 0)) {
    if (Object* s = spawnerSphere.get()) s->setActive(false);
    return;
  }
  if (Object* s = spawnerSphere.get()) s->setActive(wc && wc->showThermalSpawners);
  if (thermalTimeToSpawn_Current <= 0) {
    Vec3 p = transform().position();
    if (thermalHolderTemplate)
      if (Object* h = world().instantiate(thermalHolderTemplate, Vec3(p.x, 0, p.z), transform().rotation()))
        if (auto* th = h->getComponent<ThermalHolder>()) thermalHolderScript = th->ref<ThermalHolder>();
    // Drawn even when no holder was created, so the next attempt comes after a full wait.
    drawWait();
  } else if (ThermalHolder* h = thermalHolderScript.get(); !h || !h->isThermalActive) {
    // While the last thermal still releases bubbles, the wait does not run.
    thermalTimeToSpawn_Current -= world().time.dt();
  }
}

void ThermalSpawner::reflect(TypeBuilder<ThermalSpawner>& t) {
  using S = ThermalSpawner;
  t.field("thermalHolderTemplate", &S::thermalHolderTemplate)
      .field("thermalTimeToSpawn_Selected", &S::thermalTimeToSpawn_Selected)
      .field("thermalTimeToSpawn_Current", &S::thermalTimeToSpawn_Current)
      .field("distanceFromPlayer", &S::distanceFromPlayer)
      .field("spawnerSphere", &S::spawnerSphere);
}

}  // namespace zephlan
