#include "scenery/TreeGrower.hpp"

#include <algorithm>

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "scenery/TreeGrowerGroup.hpp"

namespace zephlan {

namespace {
// A valley holds tens of thousands of growers that all measure to the same glider in a frame: its
// position is worked out once per frame, not once per tree, and so is the length of the path it has
// flown, which bounds how much any tree's distance can have changed since a grower last looked.
struct PlayerCache {
  const World* world = nullptr;
  uint64_t frame = ~0ull;
  const Object* player = nullptr;
  TreeGrower::Glider at;
};
PlayerCache playerCache;
}  // namespace

const TreeGrower::Glider& TreeGrower::gliderAt(const World& w, Object& player) {
  PlayerCache& c = playerCache;
  if (c.world != &w || c.player != &player) {
    c = {&w, w.time.frameCount, &player, {player.transform().position(), 0, c.at.epoch + 1}};
  } else if (c.frame != w.time.frameCount) {
    Vec3 p = player.transform().position();
    c.at.odometer += glm::length(p - c.at.position);
    c.at.position = p;
    c.frame = w.time.frameCount;
  }
  return c.at;
}

void TreeGrower::onStart() {
  treeSize = 1;
  started_ = true;
  join();
}

void TreeGrower::onEnable() {
  if (started_) join();
}

void TreeGrower::onDisable() {
  if (group_) group_->remove(*this);
}

// The group on the object above (its trees' forest), else one on the own object.
void TreeGrower::join() {
  if (group_) return;
  // A forest's trees start one after another: the group the last one joined is mostly the one, found
  // without a look through the forest's components.
  thread_local Ref<TreeGrowerGroup> last;
  Object* above = object().parent();
  TreeGrowerGroup* g = last.get();
  if (!g || !above || &g->object() != above || !g->onEnableRan() || g->isDestroyed()) {
    g = above ? TreeGrowerGroup::on(*above) : nullptr;
    if (!g) g = TreeGrowerGroup::on(object());
    if (!g) g = object().addComponent<TreeGrowerGroup>();
  }
  last = g->ref<TreeGrowerGroup>();
  g->add(*this);
}

void TreeGrower::look(Object& player, const Glider& at) {
  if (!mainPlayer) {
    mainPlayer = player.ref();
    return;
  }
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
