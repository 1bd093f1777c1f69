/*
 * Turns the object toward the player, at once when frames are drawn, otherwise by noting the turn
 * for onSettle to make. A later turn overwrites the one noted, so a long run pays for one
 * rotation.
 */
#include "scenery/Cloud_FaceUser.hpp"

#include "core/Zephlan.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void Cloud_FaceUser::onUpdate() {
  Object* g = mainPlayer.get();
  if (!g) {
    if (Object* found = world().findWithTag("mainPlayer")) mainPlayer = found->ref();
    return;
  }
  const Vec3 target = g->transform().position();
  const Vec3 toTarget = target - transform().position();
  distanceFromUser = glm::length(toTarget);
  // At 100 or nearer the object keeps the heading it had.
  if (!(distanceFromUser > 100)) return;
  const QualitySettings* quality = world().service<QualitySettings>();
  // Without a quality service, frames count as drawn.
  if (!quality || quality->framesDrawn) {
    transform().lookAt(target, Vec3(0, 1, 0));
    return;
  }
  // What lookAt would turn by, kept for the read-out (it turns by nothing when on the target).
  if (glm::dot(toTarget, toTarget) < 1e-12f) return;
  turnPending_ = true;
  turnDirection_ = toTarget;
  // The parent may turn again before the settle, so its rotation is taken now.
  if (Transform* p = transform().parent()) turnParentRotation_ = p->rotation();
}

void Cloud_FaceUser::onSettle() {
  if (!turnPending_) return;
  // Cleared so that a later settle or the destroy does not make the same turn twice.
  turnPending_ = false;
  const Quat q = lookRotation(turnDirection_, Vec3(0, 1, 0));
  transform().setRotationUnder(q, turnParentRotation_);
}

void Cloud_FaceUser::reflect(TypeBuilder<Cloud_FaceUser>& t) {
  t.field("mainPlayer", &Cloud_FaceUser::mainPlayer).field("distanceFromUser", &Cloud_FaceUser::distanceFromUser);
}

}  // namespace zephlan
