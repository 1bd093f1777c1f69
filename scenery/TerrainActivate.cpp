#include "scenery/TerrainActivate.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "scenery/TerrainSettings.hpp"

namespace zephlan {

void TerrainActivate::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* s = hub->getComponent<TerrainSettings>()) terrainSettingsScript = s->ref<TerrainSettings>();
  }
}

void TerrainActivate::onFixedUpdate() { step(); }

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

void TerrainActivate::reflect(TypeBuilder<TerrainActivate>& t) {
  t.field("terrain", &TerrainActivate::terrain)
      .field("currentDistance", &TerrainActivate::currentDistance)
      .field("terrainDistanceToRender", &TerrainActivate::terrainDistanceToRender);
}

}  // namespace zephlan
