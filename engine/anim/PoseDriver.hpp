#pragma once
// Procedural pose for a character rig: each entry pulls one limb or bone object from its rest pose
// toward an offset pose by a weight read from the Animator, e.g. "HandLeft" 0..1 pulls the left hand
// down toward the brake, "LeanRight" tilts the pilot's body. Entries on the same bone add up, in order.
//
// Scene data: parallel arrays, one element per entry (all the same length):
//   "bones":           [".//Pilot/ArmLeft", ...]   the objects moved (their rest pose is taken at start)
//   "parameters":      ["HandLeft", ...]   a float parameter (clamped to [0, 1]), a bool parameter (0 or 1)
//                                          or "state:Name" (1 while the Animator is in that state)
//   "eulerOffsets":    [[40, 0, 0], ...]   local rotation at full weight, degrees (z, x, y order)
//   "positionOffsets": [[0, -0.2, 0], ...] local position added at full weight (may be left out)
//   "blendTime": seconds in which a weight closes 99% of a change (0: at once)
// "animator" names the Animator; by default the first one on this object or above it.
// The bones and parameter names are read when the rest pose is captured (at start, or captureRestPose()).
#include <string>
#include <vector>

#include "engine/anim/Animator.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class PoseDriver : public Component {
 public:
  Ref<Animator> animator;
  std::vector<ObjectRef> bones;
  std::vector<std::string> parameters;
  std::vector<Vec3> eulerOffsets;
  std::vector<Vec3> positionOffsets;
  float blendTime = 0.1f;

  void captureRestPose();  // the bones' current local poses become the rest poses
  void apply(float dt);    // blend the weights by dt and pose the bones (each frame, after the Animator ran)
  const std::vector<float>& weights() const { return weights_; }

  void onStart() override;
  void onLateUpdate() override;
  static void reflect(TypeBuilder<PoseDriver>& b);

 private:
  float target(Animator* a, size_t i);  // a: the animator, looked up once per frame
  void resolve(Animator* a);
  struct Rest;
  static void place(Transform& t, const Rest& r);  // the bone at its pose (put back if others moved it)
  struct Rest {
    ObjectRef bone;  // weak: a bone destroyed mid-flight is skipped, not touched
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    std::vector<size_t> entries;  // the entries on this bone, in order
    // The pose last made of its entries; made again only when one of them changed.
    bool posed = false, posedWithOffsets = false;
    Vec3 posedPosition{0, 0, 0};
    Quat posedRotation{1, 0, 0, 0}, posedNormalized{1, 0, 0, 0};
  };
  // Per entry, what is looked up or built once instead of every frame: the parameter (resolved by name
  // against the Animator it was found on), the full offset rotation, and the blended rotation at the
  // last weight (a weight at rest or at full stays the same frame after frame).
  struct Entry {
    const Animator::Param* param = nullptr;
    std::string state;  // for "state:Name"
    bool isState = false;
    uint64_t stateChanges = 0;  // the Animator's count when inState was found
    bool haveInState = false, inState = false;
    Vec3 euler{0, 0, 0};
    Quat full{1, 0, 0, 0};
    bool haveFull = false;
    float blendedAt = 0;
    Quat blended{1, 0, 0, 0};
    bool haveBlended = false;
    Vec3 positionOffset{0, 0, 0};  // as last posed
  };
  std::vector<Rest> rest_;
  std::vector<Entry> entries_;
  Animator* resolvedFor_ = nullptr;
  std::vector<float> weights_;
  bool valid_ = false;
  // The offsets the last full pass over the entries saw: while they, and every weight, are the same bits
  // as then, every bone's pose is the one made then (most frames of a flight), and the pass is skipped.
  bool passed_ = false;
  std::vector<Vec3> passedEuler_, passedOffsets_;
};

}  // namespace zl
