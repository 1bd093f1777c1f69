#include "scenery/POI.hpp"

#include "core/Zephlan.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void POI::onUpdate() {
  if (!mainPlayer)
    if (Object* g = world().findWithTag("mainPlayer")) mainPlayer = g->ref();
  Object* player = mainPlayer.get();
  if (!player) return;
  const Vec3 target = player->transform().position();
  const QualitySettings* quality = world().service<QualitySettings>();
  if (!quality || quality->framesDrawn) {
    turnPending_ = scalePending_ = false;  // made now, over anything put off
    transform().lookAt(target, Vec3(0, 1, 0));
    distance_Current = glm::length(target - transform().position());
    scale_Current = distance_Current / distance_Max * scale_Max;
    transform().setLocalScale(Vec3(scale_Current));
    return;
  }
  // The same values, the turn and the scale kept for the read-out (turning moves nothing, and the
  // scale moves only what is below).
  const Vec3 toTarget = target - transform().position();
  distance_Current = glm::length(toTarget);
  scale_Current = distance_Current / distance_Max * scale_Max;
  scalePending_ = true;
  if (glm::dot(toTarget, toTarget) < 1e-12f) return;  // lookAt turns by nothing when on the target
  turnPending_ = true;
  turnDirection_ = toTarget;
  if (Transform* p = transform().parent()) turnParentRotation_ = p->rotation();
}

void POI::onSettle() {
  if (turnPending_) transform().setRotationUnder(lookRotation(turnDirection_, Vec3(0, 1, 0)), turnParentRotation_);
  if (scalePending_) transform().setLocalScale(Vec3(scale_Current));
  turnPending_ = scalePending_ = false;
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
