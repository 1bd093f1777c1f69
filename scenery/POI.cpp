#include "scenery/POI.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void POI::onUpdate() {
  if (!mainPlayer)
    if (Object* g = world().findWithTag("mainPlayer")) mainPlayer = g->ref();
  Object* player = mainPlayer.get();
  if (!player) return;
  const Vec3 target = player->transform().position();
  transform().lookAt(target, Vec3(0, 1, 0));
  distance_Current = glm::length(target - transform().position());
  scale_Current = distance_Current / distance_Max * scale_Max;
  transform().setLocalScale(Vec3(scale_Current));
}

void POI::reflect(TypeBuilder<POI>& t) {
  t.field("mainPlayer", &POI::mainPlayer)
      .field("scale_Current", &POI::scale_Current)
      .field("scale_Min", &POI::scale_Min)
      .field("scale_Max", &POI::scale_Max)
      .field("distance_Max", &POI::distance_Max)
      .field("distance_Current", &POI::distance_Current);
}

}  // namespace zephlan
