/*
 * Converts between local values, which are what is stored, and world poses, which are composed by
 * walking up the parents. A change to a local value or parent takes a new stamp and marks the
 * subtree out of date; cached reads compare stamps with the key kept beside the result and
 * recompute on a mismatch. A write that skips the touch helpers would therefore leave old values
 * in those caches. Even const reads may refresh caches and stale flags, so they are not free of
 * writes.
 */
#include "engine/scene/Transform.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/math/Rotation.hpp"
#include "engine/scene/Object.hpp"

namespace zl {

// Empty parts are skipped, so "" gives this transform and "a//b" equals "a/b". Among children of
// equal name the first wins, with no backtracking if the rest of the path fails below it.
Transform* Transform::find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) {
      const Transform* next = nullptr;
      for (Transform* c : cur->children_)
        if (c->owner_->name == part) {
          next = c;
          break;
        }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

void Transform::markChildrenStale(bool rotation) {
  for (Transform* c : children_) {
    if (c->chainStale_ && (!rotation || c->rotStale_)) continue;  // and so is everything below it
    // Tested before the flag is set, so a watched child is queued on going from fresh to stale.
    if (!c->chainStale_ && c->watchState_ == 1) c->enqueue();
    c->chainStale_ = true;
    if (rotation) c->rotStale_ = true;
    c->markChildrenStale(rotation);
  }
}

// Asking the parent refreshes every stale level above first. With an own stamp of 7 and a parent
// chain of 12 the result is 12.
uint64_t Transform::refreshChain() const {
  const uint64_t above = parent_ ? parent_->chainStamp() : 0;
  chain_ = above > stamp_ ? above : stamp_;
  chainStale_ = false;
  return chain_;
}

uint64_t Transform::refreshRotationChain() const {
  const uint64_t above = parent_ ? parent_->rotationStamp() : 0;
  rotChain_ = above > rotStamp_ ? above : rotStamp_;
  rotStale_ = false;
  return rotChain_;
}

void Transform::reparented() {
  // The position stamp is renewed too: two parents under one moved grandparent can share a chain
  // stamp, and the cached world position would otherwise pass as current after a switch between
  // them.
  parentStamp_ = hierarchy_ = posStamp_ = stamp_;
  if (!children_.empty()) passHierarchyDown(hierarchy_);
  // Under a new parent (or none) both chain stamps are found from the parent on the next read.
  if (parent_) {
    chainStale_ = rotStale_ = true;
    markChildrenStale(true);
  } else {
    chainStale_ = rotStale_ = false;  // touchRotation() already made both this transform's own stamp
  }
}

// Hierarchy stamps have no stale flag, so the whole subtree is written at once.
void Transform::passHierarchyDown(uint64_t s) {
  for (Transform* c : children_) {
    c->hierarchy_ = s;
    if (!c->children_.empty()) c->passHierarchyDown(s);
  }
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && parent->stamps_ != stamps_) return;  // of another World: its stamps are not comparable
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // The world pose must be read while the old parent is still linked.
  Vec3 wp = position();
  Quat wr = rotation();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Position and rotation are kept, but not world scale. Without keepWorld the local values stay
  // and the world pose follows the new parent.
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
  }
  // Needed even if the setters found identical local bits and took no stamp; reparented() copies
  // the stamp taken here.
  touchRotation();
  reparented();
  owner_->hierarchyChanged();
}

void Transform::setLocalRotation(Quat q) { setLocalRotationFromWorld(glm::normalize(q)); }
Vec3 Transform::localEulerAngles() const {
  if (localEulerKey_ != rotStamp_) {
    localEulerCache_ = eulerFromQuat(localRot_);
    localEulerKey_ = rotStamp_;
  }
  return localEulerCache_;
}
float Transform::localEulerX() const {
  if (localEulerKey_ == rotStamp_) return localEulerCache_.x;
  if (localEulerXKey_ != rotStamp_) {
    localEulerXCache_ = eulerXFromQuat(localRot_);
    localEulerXKey_ = rotStamp_;
  }
  return localEulerXCache_;
}
void Transform::setLocalEulerAngles(Vec3 d) { setLocalRotationFromWorld(quatFromEuler(d)); }

Quat Transform::computeRotation() const {
  const uint64_t key = rotationStamp();
  Quat q = localRot_;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRot_ * q;
  rotationKey_ = key;
  rotationCache_ = q;
  return q;
}

void Transform::setRotation(Quat q) {
  // A root uses 1, since 0 marks an empty memo.
  const uint64_t parentRotation = parent_ ? parent_->rotationStamp() : 1;
  const bool sameParent = memo_.parent == parent_ && memo_.parentRotation == parentRotation;
  if (!memo_.byEuler && sameParent && sameBits(q, memo_.q)) {
    setLocalRotationFromWorld(memo_.local);
    return;
  }
  // The memo keeps the input as passed, because the next call compares before normalizing.
  const Quat in = q;
  q = glm::normalize(q);
  // A new heading under the same parent rotation (a cloud turning toward the pilot) reuses the inverse.
  const Quat inverse = sameParent ? memo_.parentInverse
                       : parent_  ? glm::inverse(parent_->rotation())
                                  : Quat(1, 0, 0, 0);
  // Solves parent * local = q: under a parent yawed 30 degrees, a world yaw of 50 gives a local
  // yaw of 20.
  const Quat local = parent_ ? glm::normalize(inverse * q) : q;
  setLocalRotationFromWorld(local);
  memo_ = {parent_, parentRotation, in, Vec3(0), false, local, inverse};
}

void Transform::setRotationUnder(Quat q, Quat parentRotation) {
  q = glm::normalize(q);
  setLocalRotationFromWorld(parent_ ? glm::normalize(glm::inverse(parentRotation) * q) : q);
}

Vec3 Transform::eulerAngles() const {
  const uint64_t key = rotationStamp();
  if (eulerKey_ != key) {
    eulerCache_ = eulerFromQuat(rotation());
    eulerKey_ = key;
  }
  return eulerCache_;
}
void Transform::setEulerAnglesAnew(Vec3 d) {
  if (memo_.byEuler && memo_.parent == parent_ && memo_.parentRotation == (parent_ ? parent_->rotationStamp() : 1) &&
      sameBits(d, memo_.euler)) {
    setLocalRotationFromWorld(memo_.local);
    return;
  }
  // setRotation() may rewrite the memo with byEuler false, so the angles are recorded after it.
  setRotation(quatFromEuler(d));
  memo_.byEuler = true;
  memo_.euler = d;
}

// Starts from the local position, leaving out this transform's own turn and scale. Local (1,0,0)
// under an unrotated parent at (10,0,0) with scale 2 gives (12,0,0).
Vec3 Transform::computePosition(uint64_t key) const {
  Vec3 p = localPos_;
  for (const Transform* t = parent_; t; t = t->parent_) p = t->localRot_ * (t->localScale_ * p) + t->localPos_;
  positionKey_ = key;
  positionCache_ = p;
  return p;
}

void Transform::setPosition(Vec3 p) {
  const Vec3 local = parent_ ? parent_->inverseTransformPoint(p) : p;
  if (sameBits(local, localPos_)) return;  // the same place: no new stamp
  localPos_ = local;
  touchPosition();
}

void Transform::setPositionAndTurn(Vec3 p, Vec3 turnDegrees) {
  const Vec3 local = parent_ ? parent_->inverseTransformPoint(p) : p;
  const Quat turned = glm::normalize(localRot_ * quatFromEuler(turnDegrees));
  const bool moves = !sameBits(local, localPos_);
  if (sameBits(turned, localRot_)) {
    if (moves) {
      localPos_ = local;
      touchPosition();
    }
    return;
  }
  localPos_ = local;
  localRot_ = turned;
  touchRotation();
  // touchRotation() leaves the position stamp alone; without this line a cached world position
  // could survive the move.
  if (moves) posStamp_ = stamp_;
}

void Transform::setLocalScaleAndPosition(Vec3 s, Vec3 p) {
  const Vec3 local = parent_ ? parent_->inverseTransformPoint(p) : p;
  const bool scales = !(s == localScale_), moves = !sameBits(local, localPos_);  // as the two calls compare
  if (scales) localScale_ = s;
  if (moves) {
    localPos_ = local;
    touchPosition();  // the scale's stamp and mark too
  } else if (scales) {
    touch();
  }
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

// A per-axis product that ignores rotations between levels, so it is inexact for a turned child
// under a non-uniformly scaled parent.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) s *= t->localScale_;
  return s;
}

// Self turns d by the world rotation but does not scale it, so distances are in world units.
void Transform::translate(Vec3 d, Space space) {
  setPosition(position() + (space == Space::Self ? rotation() * d : d));
}

void Transform::rotate(Vec3 e, Space space) { rotateBy(quatFromEuler(e), space); }
void Transform::rotate(Vec3 axis, float degrees, Space space) { rotateBy(angleAxis(degrees, axis), space); }

// Self multiplies on the right and needs no parent; World multiplies the world rotation on the
// left and goes through setRotation().
void Transform::rotateBy(Quat r, Space space) {
  if (space == Space::Self)
    setLocalRotationFromWorld(glm::normalize(localRot_ * r));
  else
    setRotation(r * rotation());
}

void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat r = angleAxis(degrees, axis);
  setPosition(point + r * (position() - point));
  setRotation(r * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
  Vec3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
  if (glm::dot(d, d) < 1e-12f) return;
  setRotation(lookRotation(d, worldUp));
}

Mat4 Transform::localToWorld() const {
  Mat4 m = glm::translate(Mat4(1.0f), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1.0f), localScale_);
  return parent_ ? parent_->localToWorld() * m : m;
}

Vec3 Transform::transformPoint(Vec3 p) const {
  for (const Transform* t = this; t; t = t->parent_) p = t->localRot_ * (t->localScale_ * p) + t->localPos_;
  return p;
}

// Undoes the outermost parent first, then at each level translation, rotation and scale, the
// reverse of transformPoint().
Vec3 Transform::inverseTransformPoint(Vec3 p) const {
  if (parent_) p = parent_->inverseTransformPoint(p);
  if (inverseKey_ != rotStamp_) {
    inverseCache_ = glm::inverse(localRot_);
    inverseKey_ = rotStamp_;
  }
  p = inverseCache_ * (p - localPos_);
  // A zero scale axis has no inverse; that coordinate becomes 0 instead of infinity or NaN.
  auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

Vec3 Transform::transformDirection(Vec3 d) const { return rotation() * d; }
Vec3 Transform::inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

}  // namespace zl
