#pragma once
// Calls the tree growers on its own object and on the objects directly below it, all in its one frame
// call, and only those whose tree could look different this frame. A grower asks to be looked at again
// when the glider's odometer passes a reading, or when its transform chain changes; the group finds:
// - every member, in a frame with a new glider record (another glider or world);
// - the members whose reading the odometer passed, from a queue ordered by reading;
// - the members whose transform chain took a new stamp since they looked, by one read of a stamp each
//   (the chain of the visual below a member's object, which the forest's drawing reads next).
// So a member looks in exactly the frames its own frame call would have done its work, and what is drawn
// is the same; a frame costs a compare per member instead of a component call and its checks.
//
// Each generated forest carries one, made before its trees, so the trees are looked at where their own
// frame calls came in the frame's order. A grower with no group on the object above it makes one on its
// own object. Members share the glider their group found.
#include <cstdint>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "scenery/TreeGrower.hpp"

namespace zephlan {

class TreeGrowerGroup : public Component {
 public:
  void onUpdate() override;
  void onDisable() override;
  size_t members() const { return below_.size() + own_.size() + fresh_.size(); }
  static void reflect(TypeBuilder<TreeGrowerGroup>&) {}

  // The working group on `o` (on, and not going), or null.
  static TreeGrowerGroup* on(Object& o);

 private:
  friend class TreeGrower;
  void add(TreeGrower& g);
  void remove(TreeGrower& g);
  void enter(TreeGrower& g);  // a member that holds the group's glider
  void look(uint32_t slot, Object& player, const TreeGrower::Glider& at);
  void push(uint32_t slot, double at);
  double queued(uint32_t slot) const;
  void rebuildQueue();
  void dropMembers();
  void watch(uint32_t slot);

  ObjectRef player_;
  uint64_t epoch_ = 0, visit_ = 0, gens_ = 0;
  // Members on the objects below, by slot: the grower, the object watched for changes to its chain (see
  // watch) and that object's chain stamp when it last looked, its queue entry's number and the visit it
  // was last looked at in.
  std::vector<TreeGrower*> below_;
  std::vector<ObjectRef> watched_;
  std::vector<uint64_t> stamps_;
  std::vector<uint64_t> gen_, seen_;
  std::vector<double> key_;         // the reading its live queue entry wakes it at
  std::vector<TreeGrower*> own_;    // members on the group's own object: their chain is the group's
  std::vector<TreeGrower*> fresh_;  // members that have not yet stored the glider
  struct Entry {
    double at;  // odometer reading
    uint32_t slot;
    uint64_t gen;  // stale unless it is the slot's number
  };
  std::vector<Entry> queue_;  // a heap, earliest reading first
  std::vector<uint32_t> due_;
};

}  // namespace zephlan
