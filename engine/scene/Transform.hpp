#pragma once
// Position, rotation and scale of an object relative to its parent, with world-space views.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/MathTypes.hpp"

namespace zl {

class Object;
enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(Object* owner) : owner_(owner) {}

  Object& object() const { return *owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  Transform* find(const std::string& path) const;  // child path "a/b/c" below this transform
  void setParent(Transform* parent, bool keepWorld = true);

  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(Vec3 p) {
    if (p == localPos_) return;  // many components set what is already there every frame
    localPos_ = p;
    touch();
  }
  Quat localRotation() const { return localRot_; }
  void setLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    touch();
  }
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(Vec3 degrees);

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 degrees);
  void setPositionAndRotation(Vec3 p, Quat q);
  Vec3 lossyScale() const;

  Vec3 forward() const;  // rotated +z
  Vec3 right() const;    // rotated +x
  Vec3 up() const;       // rotated +y

  void translate(Vec3 d, Space space = Space::Self);
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void rotateAround(Vec3 point, Vec3 axis, float degrees);
  void lookAt(Vec3 target, Vec3 worldUp = Vec3(0, 1, 0));

  // A stamp from one process-wide counter, taken anew whenever this transform's local values or parent
  // change; chainStamp() is the newest over it and its parents, so an unchanged chain stamp means an
  // unchanged world pose and scale. Lets caches (the physics world's colliders) skip the pose maths.
  // Both are kept up to date as stamps are taken (a new stamp is the newest of all, so it is the chain
  // stamp of the whole subtree below), which makes reading them free of the walk up the parents.
  uint64_t stamp() const { return stamp_; }
  uint64_t chainStamp() const { return chain_; }

  // The same over parent changes only: an unchanged hierarchy stamp means the same chain of parents.
  uint64_t hierarchyStamp() const { return hierarchy_; }

  Mat4 localToWorld() const;
  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const;         // rotation only
  Vec3 inverseTransformDirection(Vec3 d) const;  // rotation only

 private:
  void rotateBy(Quat r, Space space);  // the one body of both rotate overloads
  void touch() {
    stamp_ = chain_ = nextStamp();
    if (!children_.empty()) passChainDown(chain_);
  }
  void reparented() {  // after touch(), once the parent changed
    parentStamp_ = hierarchy_ = stamp_;
    if (!children_.empty()) passHierarchyDown(hierarchy_);
  }
  void passChainDown(uint64_t s);
  void passHierarchyDown(uint64_t s);
  static uint64_t nextStamp();
  friend class Object;
  friend class World;
  Object* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPos_{0, 0, 0};
  Quat localRot_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  uint64_t stamp_ = nextStamp();
  uint64_t parentStamp_ = stamp_;  // taken anew when the parent changes
  uint64_t chain_ = stamp_;        // the newest stamp over this transform and its parents
  uint64_t hierarchy_ = stamp_;    // the newest parent stamp over the same
  // World position and rotation as last computed, with the chain stamp they were computed at: reading
  // them again while nothing in the chain changed returns the same values without the walk up.
  mutable uint64_t positionKey_ = 0, rotationKey_ = 0;
  mutable Vec3 positionCache_{0, 0, 0};
  mutable Quat rotationCache_{1, 0, 0, 0};
  mutable uint64_t localEulerKey_ = 0, eulerKey_ = 0;  // the same for the angles read back (own stamp, chain stamp)
  mutable Vec3 localEulerCache_{0, 0, 0}, eulerCache_{0, 0, 0};
  // The last world rotation set (or the angles it came from), the parent and the parent's chain stamp
  // then, and the local rotation it gave: the same input under the same unchanged parent gives the same
  // local rotation without the maths (components set the same heading every frame while they move).
  struct RotationMemo {
    const Transform* parent = nullptr;
    uint64_t parentChain = 0;  // 0: nothing remembered
    Quat q{1, 0, 0, 0};
    Vec3 euler{0, 0, 0};
    bool byEuler = false;
    Quat local{1, 0, 0, 0};
  } memo_;
  void setLocalRotationFromWorld(Quat local) {  // any local rotation, however reached
    if (sameBits(local, localRot_)) return;     // bit for bit: a zero's sign is kept as set
    localRot_ = local;
    touch();
  }
  template <class T>
  static bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
};

}  // namespace zl
