#include "scenery/TreeGrower.hpp"

#include <algorithm>

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

namespace {
// A valley holds tens of thousands of growers that all measure to the same glider in a frame: its
// position is worked out once per frame, not once per tree, and so is the length of the path it has
// flown, which bounds how much any tree's distance can have changed since a grower last looked.
struct PlayerCache {
  const World* world = nullptr;
  uint64_t frame = ~0ull;
  const Object* player = nullptr;
  Vec3 position{0, 0, 0};
  double odometer = 0;  // metres the glider has moved since this record began
  uint64_t epoch = 0;   // a new record for another world or glider
};
PlayerCache playerCache;

const PlayerCache& playerAt(const World& w, Object& player) {
  PlayerCache& c = playerCache;
  if (c.world != &w || c.player != &player) {
    c = {&w, w.time.frameCount, &player, player.transform().position(), 0, c.epoch + 1};
  } else if (c.frame != w.time.frameCount) {
    Vec3 p = player.transform().position();
    c.odometer += glm::length(p - c.position);
    c.position = p;
    c.frame = w.time.frameCount;
  }
  return c;
}
}  // namespace

void TreeGrower::onStart() { treeSize = 1; }

void TreeGrower::onUpdate() {
  Object* player = mainPlayer.get();
  if (!player) {
    if (Object* g = world().findWithTag("mainPlayer")) mainPlayer = g->ref();
    return;
  }
  const PlayerCache& at = playerAt(world(), *player);
  // Trees stand still: the own world position is worked out again only when the own transform chain
  // changes, and nothing is looked at again while the glider cannot have come near a change.
  const uint64_t stamp = transform().chainStamp();
  if (at.epoch == epoch_ && at.odometer < wakeAt_ && stamp == placedStamp_) return;
  if (!placed_ || stamp != placedStamp_) {
    placedWorld_ = transform().position();
    placed_ = true;
  }
  const float d = glm::length(at.position - placedWorld_);
  distance_FromMainPlayer = d;
  const float near = distanceToStopGrowing, far = distanceToRenderTree;
  const bool show = d < far;
  if (show) treeSize = d > near ? 1 - (d - near) / (far - near) : 1.0f;
  // The visual is switched when the answer changes (and at the first frame), not touched every frame.
  if (show != shown_ || !switched_) {
    if (Object* visual = tree.get()) visual->setActive(show);
    shown_ = show;
    switched_ = true;
  }
  transform().setLocalScale(Vec3(treeSize));
  placedStamp_ = transform().chainStamp();  // the scale just set is the grower's own change
  // How far the glider may fly before this tree could look different: the distance to the nearest edge
  // it could cross, or while it grows, the distance that changes its size by a step.
  float slack = 0;
  if (!show)
    slack = d - far;
  else if (d <= near)
    slack = near - d;
  else
    slack = std::min({kSizeStep * (far - near), d - near, far - d});
  epoch_ = at.epoch;
  wakeAt_ = slack > 0 ? at.odometer + slack : -1;
}

void TreeGrower::reflect(TypeBuilder<TreeGrower>& t) {
  t.field("distance_FromMainPlayer", &TreeGrower::distance_FromMainPlayer)
      .field("distanceToRenderTree", &TreeGrower::distanceToRenderTree)
      .field("distanceToStopGrowing", &TreeGrower::distanceToStopGrowing)
      .field("treeSize", &TreeGrower::treeSize)
      .field("tree", &TreeGrower::tree);
}

}  // namespace zephlan
