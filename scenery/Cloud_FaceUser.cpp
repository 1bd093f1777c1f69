#include "scenery/Cloud_FaceUser.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void Cloud_FaceUser::onUpdate() {
  Object* g = mainPlayer.get();
  if (!g) {
    if (Object* found = world().findWithTag("mainPlayer")) mainPlayer = found->ref();
    return;
  }
  Vec3 target = g->transform().position();
  distanceFromUser = glm::length(target - transform().position());
  if (distanceFromUser > 100) transform().lookAt(target, Vec3(0, 1, 0));
}

void Cloud_FaceUser::reflect(TypeBuilder<Cloud_FaceUser>& t) {
  t.field("mainPlayer", &Cloud_FaceUser::mainPlayer).field("distanceFromUser", &Cloud_FaceUser::distanceFromUser);
}

}  // namespace zephlan
