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

class alignas(64) Transform {
 public:
  // `stamps` is the counter of the owner's World, which outlives it (see stamp()).
  Transform(Object* owner, uint64_t& stamps) : owner_(owner), stamps_(&stamps) {
    stamp_ = parentStamp_ = chain_ = hierarchy_ = posStamp_ = rotStamp_ = rotChain_ = nextStamp();
  }

  Object& object() const { return *owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  Transform* find(const std::string& path) const;  // child path "a/b/c" below this transform
  void setParent(Transform* parent, bool keepWorld = true);

  Vec3 localPosition() const { return localPos_; }
  void setLocalPosition(Vec3 p) {
    if (p == localPos_) return;  // many components set what is already there every frame
    localPos_ = p;
    touchPosition();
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
  float localEulerX() const;  // localEulerAngles().x, the same bits, without reading the other two
  void setLocalEulerAngles(Vec3 degrees);

  // World position and rotation: read many times a frame, so the kept values are returned inline.
  Vec3 position() const {
    if (!parent_) return localPos_;
    const uint64_t above = parent_->chainStamp(), key = above > posStamp_ ? above : posStamp_;
    return key == positionKey_ ? positionCache_ : computePosition(key);
  }
  void setPosition(Vec3 p);
  Quat rotation() const {
    if (!parent_) return localRot_;
    return rotationStamp() == rotationKey_ ? rotationCache_ : computeRotation();
  }
  void setRotation(Quat q);
  Vec3 eulerAngles() const;
  // Inline for the common case: the angles set last time, under the same parent rotation, with the
  // local rotation they gave still in place (a spawner or holder set to the wind's heading every frame).
  void setEulerAngles(Vec3 degrees) {
    if (memo_.byEuler && memo_.parent == parent_ && sameBits(degrees, memo_.euler) &&
        sameBits(memo_.local, localRot_) && memo_.parentRotation == (parent_ ? parent_->rotationStamp() : 1))
      return;
    setEulerAnglesAnew(degrees);
  }
  // The local rotation setRotation(q) gives while the parent's world rotation is parentRotation, set
  // now: for work put off from a moment when the parent turned that way (the same bits as then).
  void setRotationUnder(Quat q, Quat parentRotation);
  void setPositionAndRotation(Vec3 p, Quat q);
  // setPosition(p), then rotate(turnDegrees, Space::Self): the same values, with one new stamp and one
  // walk down the children for both (a holder moving and pitching every frame).
  void setPositionAndTurn(Vec3 p, Vec3 turnDegrees);
  // setLocalScale(s), then setPosition(p), the same way: one stamp and one walk for both.
  void setLocalScaleAndPosition(Vec3 s, Vec3 p);
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }  // rotated +z
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }    // rotated +x
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }       // rotated +y

  void translate(Vec3 d, Space space = Space::Self);
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void rotateAround(Vec3 point, Vec3 axis, float degrees);
  void lookAt(Vec3 target, Vec3 worldUp = Vec3(0, 1, 0));

  // A stamp from its World's counter, taken anew whenever this transform's local values or parent
  // change (a World is driven by one thread at a time, and parents are of the same World, so the counter
  // needs no lock); chainStamp() is the newest over it and its parents, so an unchanged chain stamp means an
  // unchanged world pose and scale. Lets caches (the physics world's colliders) skip the pose maths.
  // A new stamp marks the subtree below as out of date (stopping where it already is), and a read
  // brings only the out-of-date levels up to date: reading is mostly free of the walk up the parents,
  // and a transform that moves often (the glider over its rig) does not pay for readers that never come.
  uint64_t stamp() const { return stamp_; }
  uint64_t chainStamp() const { return chainStale_ ? refreshChain() : chain_; }

  // One watcher (the physics world, for its colliders' objects) may hear of every change to this
  // transform's world pose or scale: a new stamp here or above, or a new parent. After each, the
  // transform is put on the watcher's list (whose first entry is at `*queue`) once, and stays there
  // until the watcher takes it off (unqueue) and reads its chain stamp. `tag` is the watcher's own,
  // handed back by watchTag(). A watch begins queued; ending it (a null queue) does not take it off.
  void watch(Transform** queue, void* tag) {
    watchHead_ = queue;
    watchTag_ = tag;
    watchState_ = queue ? 1 : 0;
    if (queue) enqueue();
  }
  void* watchTag() const { return watchTag_; }
  void setWatchTag(void* tag) { watchTag_ = tag; }
  bool queued() const { return watchState_ == 2; }
  void unqueue() { watchState_ = watchState_ ? 1 : 0; }
  Transform* nextQueued() const { return nextQueued_; }  // read before unqueue: the list runs on through it
  void setNextQueued(Transform* t) { nextQueued_ = t; }  // for a watcher taking one out of its list

  // The same over parent changes only: an unchanged hierarchy stamp means the same chain of parents.
  uint64_t hierarchyStamp() const { return hierarchy_; }

  // The same over rotations and parent changes only: an unchanged rotation stamp means an unchanged
  // world rotation, however the chain moved or scaled (world rotation and the angles read back key on it).
  uint64_t rotationStamp() const { return rotStale_ ? refreshRotationChain() : rotChain_; }

  Mat4 localToWorld() const;
  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const;         // rotation only
  Vec3 inverseTransformDirection(Vec3 d) const;  // rotation only

 private:
  void rotateBy(Quat r, Space space);  // the one body of both rotate overloads
  void setEulerAnglesAnew(Vec3 degrees);
  Vec3 computePosition(uint64_t key) const;
  Quat computeRotation() const;
  // A new stamp is the newest of all, so it is this transform's chain stamp whether or not the levels
  // above are up to date; below an out-of-date transform everything is out of date already.
  void touch() {  // scale
    stamp_ = chain_ = nextStamp();
    if (watchState_ == 1) enqueue();
    if (!chainStale_) markChildrenStale(false);
  }
  void touchPosition() {
    stamp_ = chain_ = posStamp_ = nextStamp();
    if (watchState_ == 1) enqueue();
    if (!chainStale_) markChildrenStale(false);
  }
  void touchRotation() {  // the local rotation, or anything at all
    stamp_ = chain_ = rotStamp_ = rotChain_ = nextStamp();
    if (watchState_ == 1) enqueue();
    if (!chainStale_ || !rotStale_) markChildrenStale(true);
  }
  // A transform below an out-of-date one is out of date itself, so it was queued when it went out of
  // date: only one going out of date now (or changing itself) needs to be queued.
  void enqueue() {
    watchState_ = 2;
    nextQueued_ = *watchHead_;
    *watchHead_ = this;
  }
  void reparented();  // after touchRotation(), once the parent changed
  void markChildrenStale(bool rotation);
  uint64_t refreshChain() const;
  uint64_t refreshRotationChain() const;
  void passHierarchyDown(uint64_t s);
  uint64_t nextStamp() { return ++*stamps_; }
  friend class Object;
  friend class World;
  // Laid out by use, in 64-byte lines: the first holds what a world-position read and a chain-stamp read
  // need (the physics world reads the chain stamp of every collider each step), the second the local
  // values and the kept world rotation, the third what a change writes and walks.
  // -- line 1
  Transform* parent_ = nullptr;
  mutable uint64_t chain_;     // the newest stamp over this transform and its parents
  mutable uint64_t rotChain_;  // the newest rotation stamp over this transform and its parents
  uint64_t posStamp_;          // taken anew when the local position or the parent changes
  uint64_t hierarchy_;         // the newest parent-change stamp over the chain, handed down at once
  // World position and rotation as last computed, with the stamps they were computed at: reading them
  // again while nothing they depend on changed returns the same values without the walk up. The position
  // keys on the parent's chain and its own local position only (its own turn or scale does not move it):
  // on the newer of the two, since either changes only to a new stamp, newer than both.
  mutable uint64_t positionKey_ = 0;
  mutable Vec3 positionCache_{0, 0, 0};
  // Set when something above took a new stamp since chain_ / rotChain_ were last brought up to date;
  // never set on a transform without a parent, and set on every child of a transform where it is set.
  mutable bool chainStale_ = false, rotStale_ = false;
  uint8_t watchState_ = 0;  // see watch(): 1 watched, 2 watched and queued; read where the stale flags are
  // -- line 2
  mutable uint64_t rotationKey_ = 0;
  mutable Quat rotationCache_{1, 0, 0, 0};
  Vec3 localPos_{0, 0, 0};
  Quat localRot_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  // -- line 3
  uint64_t stamp_;
  uint64_t rotStamp_;  // taken anew when the local rotation or the parent changes
  std::vector<Transform*> children_;
  Object* owner_;
  uint64_t* stamps_;
  uint64_t parentStamp_;  // taken anew when the parent changes
  // -- the rest
  mutable uint64_t localEulerKey_ = 0, eulerKey_ = 0;  // the same for the angles read back (rotation stamps)
  mutable Vec3 localEulerCache_{0, 0, 0}, eulerCache_{0, 0, 0};
  mutable uint64_t localEulerXKey_ = 0;  // the x alone, by own rotation stamp
  mutable float localEulerXCache_ = 0;
  mutable uint64_t inverseKey_ = 0;  // the inverse local rotation (points into this space), by own rotation stamp
  mutable Quat inverseCache_{1, 0, 0, 0};
  Transform** watchHead_ = nullptr;  // see watch()
  Transform* nextQueued_ = nullptr;
  void* watchTag_ = nullptr;
  // The last world rotation set (or the angles it came from), the parent and the parent's rotation
  // stamp then, and the local rotation it gave: the same input under the same unchanged parent gives the same
  // local rotation without the maths (components set the same heading every frame while they move).
  struct RotationMemo {
    const Transform* parent = nullptr;
    uint64_t parentRotation = 0;  // 0: nothing remembered
    Quat q{1, 0, 0, 0};
    Vec3 euler{0, 0, 0};
    bool byEuler = false;
    Quat local{1, 0, 0, 0};
    Quat parentInverse{1, 0, 0, 0};  // inverse of the parent's world rotation at that stamp
  } memo_;
  void setLocalRotationFromWorld(Quat local) {  // any local rotation, however reached
    if (sameBits(local, localRot_)) return;     // bit for bit: a zero's sign is kept as set
    localRot_ = local;
    touchRotation();
  }
  template <class T>
  static bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
};

}  // namespace zl
