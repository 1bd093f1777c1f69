#include "scenery/TerrainActivate.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "scenery/TerrainSettings.hpp"

namespace zephlan {

void TerrainActivate::onStart() {
  begun_ = true;
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* s = hub->getComponent<TerrainSettings>()) terrainSettingsScript = s->ref<TerrainSettings>();
  }
}

void TerrainActivate::onFixedUpdate() {
  if (led_) return Component::onFixedUpdate();  // its leader steps it: out of these calls for good
  Object* player = mainPlayer.get();
  step();
  // A step without a glider only looks it up, for each follower as for this one. With one, the followers
  // hold the same (the first object with the tag, which they would have looked up in the same step as
  // this one) and took the same settings at their start, so they step with this one's. Stepping one only
  // switches its tile, which moves nothing: the glider stands where it stood for all of them.
  if (!player || followers_.empty()) return;
  const TerrainSettings* settings = terrainSettingsScript.get();
  const Vec3 at = player->transform().position();
  for (const Ref<TerrainActivate>& r : followers_)
    if (TerrainActivate* f = r.get(); f && f->begun_ && f->isActiveAndEnabled())  // as its own call went
      f->stepAt(at, settings);
}

void TerrainActivate::lead(const std::vector<TerrainActivate*>& followers) {
  followers_.clear();
  for (TerrainActivate* f : followers)
    if (f && f != this) {
      f->led_ = true;
      followers_.push_back(f->ref<TerrainActivate>());
    }
}

void TerrainActivate::step() {
  // Each reference is read once: 64 switches run every physics step.
  Object* player = mainPlayer.get();
  if (!player) {
    if (Object* g = world().findWithTag("mainPlayer")) mainPlayer = g->ref();
    return;
  }
  if (TerrainSettings* s = terrainSettingsScript.get()) terrainDistanceToRender = s->terrainDistanceToRender;
  Object* tile = terrain.get();
  if (!tile) return;
  currentDistance = glm::length(player->transform().position() - tile->transform().position());
  tile->setActive(currentDistance <= terrainDistanceToRender);  // inline: a switch only when it differs
}

inline void TerrainActivate::stepAt(Vec3 player, const TerrainSettings* s) {
  if (s) terrainDistanceToRender = s->terrainDistanceToRender;
  Object* tile = terrain.get();
  if (!tile) return;
  currentDistance = glm::length(player - tile->transform().position());
  tile->setActive(currentDistance <= terrainDistanceToRender);
}

void TerrainActivate::reflect(TypeBuilder<TerrainActivate>& t) {
  t.field("terrain", &TerrainActivate::terrain)
      .field("currentDistance", &TerrainActivate::currentDistance)
      .field("terrainDistanceToRender", &TerrainActivate::terrainDistanceToRender);
}

}  // namespace zephlan
