#pragma once
// Shows a tree only within its render distance and scales its own object from full size near the glider
// down to nothing at the edge of that distance, so trees grow as the glider comes closer. The switched
// `tree` is the visual below it; an instanced forest draws it through an instance link, so switching
// and scaling cost no draw call per tree. A valley holds tens of thousands of growers: each one sleeps
// while the glider is too far from any distance where its tree would change (switch, start or stop
// growing, or grow by more than kSizeStep), so a frame's work is a compare for nearly all of them.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class TreeGrower : public Component {
 public:
  float distance_FromMainPlayer = 0;
  float distanceToRenderTree = 0;   // shown only closer than this, m
  float distanceToStopGrowing = 0;  // full size closer than this, m
  float treeSize = 1;               // set to 1 at start
  ObjectRef tree;

  // The largest change of size a sleeping grower leaves unapplied: a 10 m tree 2 km away grows by 2 cm.
  static constexpr float kSizeStep = 1.0f / 512;

  void onStart() override;
  void onUpdate() override;
  static void reflect(TypeBuilder<TreeGrower>& t);

 private:
  ObjectRef mainPlayer;
  bool placed_ = false, shown_ = false, switched_ = false;
  Vec3 placedWorld_{0, 0, 0};
  uint64_t placedStamp_ = 0;  // the own transform chain's stamp when placedWorld_ was taken
  // Asleep until the glider's path since the last look (its odometer) passes `wakeAt_`, within the same
  // glider record (`epoch_`).
  uint64_t epoch_ = 0;
  double wakeAt_ = -1;
};

}  // namespace zephlan
