/*
 * Counts down a random interval while the player is near and makes a cloud from the template when
 * it runs out. The wind controller on the hub supplies the cloud base, the interval's limits and
 * the spawn distance. Each cloud made starts a new draw.
 */
#include "scenery/CloudSpawner.hpp"

#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "scenery/Cloud.hpp"

namespace zephlan {

void CloudSpawner::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
  if (WindController* wc = windControllerScript.get()) cloudHeight = wc->cloudBaseHight;
  // Comes after the wind controller is looked up, as the draw takes its limits from there.
  drawInterval();
}

// Read at each draw, so a change of the settings applies from the next cloud on.
void CloudSpawner::drawInterval() {
  WindController* wc = windControllerScript.get();
  timeToSpawn_Selected = world().random.range(wc ? wc->cloudTimeToSpawn_Min : 0, wc ? wc->cloudTimeToSpawn_Max : 0);
  timeToSpawn_Current = timeToSpawn_Selected;
}

void CloudSpawner::onUpdate() {
  if (Object* g = mainPlayer.get())
    distance_FromMainPlayer = glm::length(g->transform().position() - transform().position());
  else if (Object* found = world().findWithTag("mainPlayer"))
    mainPlayer = found->ref();  // measured from the next frame on
  WindController* wc = windControllerScript.get();
  // Out of range the countdown is held, not reset: with 5 s left it goes on from 5 when the player
  // returns. Without a wind controller the limit is 0, which no distance is below, so nothing is
  // made.
  if (!(distance_FromMainPlayer < (wc ? wc->cloudSpawnDistance : 0))) return;
  // The frame that uses up the time still returns, and the cloud comes on the next frame in range.
  // With 0.03 left and frames of 0.02 it goes to 0.01, then -0.01, and the third frame spawns.
  if (timeToSpawn_Current > 0) {
    timeToSpawn_Current -= world().time.dt();
    return;
  }
  Vec3 p = transform().position();
  if (cloudTemplate)
    if (Object* c = world().instantiate(cloudTemplate, Vec3(p.x, cloudHeight, p.z), transform().rotation()))
      if (auto* s = c->getComponent<Cloud>()) cloudScript = s->ref<Cloud>();
  // Drawn even if no cloud was made, so a missing template is not retried every frame.
  drawInterval();
}

void CloudSpawner::reflect(TypeBuilder<CloudSpawner>& t) {
  using S = CloudSpawner;
  t.field("cloudTemplate", &S::cloudTemplate)
      .field("cloudHeight", &S::cloudHeight)
      .field("timeToSpawn_Selected", &S::timeToSpawn_Selected)
      .field("timeToSpawn_Current", &S::timeToSpawn_Current)
      .field("distance_FromMainPlayer", &S::distance_FromMainPlayer);
}

}  // namespace zephlan
