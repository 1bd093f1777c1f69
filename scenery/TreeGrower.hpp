#pragma once
// Shows a tree only within its render distance and scales its own object from full size near the glider
// down to nothing at the edge of that distance, so trees grow as the glider comes closer. The switched
// `tree` is the visual below it; an instanced forest draws it through an instance link, so switching
// and scaling cost no draw call per tree.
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

  void onStart() override;
  void onUpdate() override;
  static void reflect(TypeBuilder<TreeGrower>& t);

 private:
  ObjectRef mainPlayer;
  bool placed_ = false, shown_ = false, switched_ = false;
  Vec3 placedLocal_{0, 0, 0}, placedWorld_{0, 0, 0};
  const Transform* placedParent_ = nullptr;
};

}  // namespace zephlan
