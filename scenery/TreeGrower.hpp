#pragma once
// Shows a tree only within its render distance and scales its own object from full size near the glider
// down to nothing at the edge of that distance, so trees grow as the glider comes closer. The switched
// `tree` is the visual below it; an instanced forest draws it through an instance link, so switching
// and scaling cost no draw call per tree.
//
// A valley holds tens of thousands of growers, so they take no frame call each: a TreeGrowerGroup calls
// them in its own frame call, and only those whose tree could look different (see TreeGrowerGroup). Each
// grower sleeps while the glider is too far from any distance where its tree would change (switch, start
// or stop growing, or grow by more than kSizeStep), and wakes as soon as its transform chain changes.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class TreeGrowerGroup;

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
  void onEnable() override;
  void onDisable() override;
  static void reflect(TypeBuilder<TreeGrower>& t);

  // The glider as the frame's growers see it, worked out once a frame for all of them: its position and
  // the length of the path it has flown (an odometer), which bounds how much any tree's distance can have
  // changed since its grower last looked; `epoch` is new for another world or glider.
  struct Glider {
    Vec3 position{0, 0, 0};
    double odometer = 0;
    uint64_t epoch = 0;
  };
  static const Glider& gliderAt(const World& w, Object& player);

  // One frame's look: the frame's work unless the grower sleeps (the glider has not flown past wakeAt()
  // in the same epoch, and the transform chain is the one it measured at).
  void look(Object& player, const Glider& at);
  double wakeAt() const { return wakeAt_; }                        // odometer reading to look again at; -1: every frame
  bool lookedIn(uint64_t epoch) const { return epoch == epoch_; }  // its wakeAt() counts in that epoch
  TreeGrowerGroup* group() const { return group_; }

 private:
  friend class TreeGrowerGroup;
  ObjectRef mainPlayer;
  bool placed_ = false, shown_ = false, switched_ = false, started_ = false;
  Vec3 placedWorld_{0, 0, 0};
  uint64_t placedStamp_ = 0;  // the own transform chain's stamp when placedWorld_ was taken
  uint64_t epoch_ = 0;
  double wakeAt_ = -1;
  // The group that calls it and its place there (see TreeGrowerGroup).
  TreeGrowerGroup* group_ = nullptr;
  uint32_t slot_ = 0;
  void join();
};

}  // namespace zephlan
