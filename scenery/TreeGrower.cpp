#include "scenery/TreeGrower.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

namespace {
// A valley holds tens of thousands of growers that all measure to the same glider in a frame: its
// position is worked out once per frame, not once per tree.
struct PlayerCache {
  const World* world = nullptr;
  uint64_t frame = ~0ull;
  const Object* player = nullptr;
  Vec3 position{0, 0, 0};
};
PlayerCache playerCache;

Vec3 playerPosition(const World& w, Object& player) {
  PlayerCache& c = playerCache;
  if (c.world != &w || c.frame != w.time.frameCount || c.player != &player) {
    c = {&w, w.time.frameCount, &player, player.transform().position()};
  }
  return c.position;
}
}  // namespace

void TreeGrower::onStart() { treeSize = 1; }

void TreeGrower::onUpdate() {
  Object* player = mainPlayer.get();
  if (!player) {
    if (Object* g = world().findWithTag("mainPlayer")) mainPlayer = g->ref();
    return;
  }
  // Trees stand still: the own world position is worked out again only when the local one changes.
  const Vec3 local = transform().localPosition();
  if (!placed_ || local != placedLocal_ || transform().parent() != placedParent_) {
    placedLocal_ = local;
    placedParent_ = transform().parent();
    placedWorld_ = transform().position();
    placed_ = true;
  }
  const float d = glm::length(playerPosition(world(), *player) - placedWorld_);
  distance_FromMainPlayer = d;
  const bool show = d < distanceToRenderTree;
  if (show)
    treeSize = d > distanceToStopGrowing
                   ? 1 - (d - distanceToStopGrowing) / (distanceToRenderTree - distanceToStopGrowing)
                   : 1.0f;
  // The visual is switched when the answer changes (and at the first frame), not touched every frame.
  if (show != shown_ || !switched_) {
    if (Object* visual = tree.get()) visual->setActive(show);
    shown_ = show;
    switched_ = true;
  }
  transform().setLocalScale(Vec3(treeSize));
}

void TreeGrower::reflect(TypeBuilder<TreeGrower>& t) {
  t.field("distance_FromMainPlayer", &TreeGrower::distance_FromMainPlayer)
      .field("distanceToRenderTree", &TreeGrower::distanceToRenderTree)
      .field("distanceToStopGrowing", &TreeGrower::distanceToStopGrowing)
      .field("treeSize", &TreeGrower::treeSize)
      .field("tree", &TreeGrower::tree);
}

}  // namespace zephlan
