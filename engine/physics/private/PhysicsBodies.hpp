#pragma once
// The bodies-and-colliders part of the physics world: the records behind Rigidbody and Collider
// components, their Bullet objects and shapes, and how they follow the components' fields and transforms
// before a step and write simulated poses back after it. Removing a collider asks the trigger part to
// end its pairs; nothing here knows of joints.
#include <memory>
#include <vector>

#include "engine/physics/private/PhysicsInternal.hpp"

namespace zl {

class Collider;
class Rigidbody;
class Object;

namespace phys {

class Triggers;

class Bodies {
 public:
  Bodies(btDiscreteDynamicsWorld& dyn, Triggers& triggers) : dyn_(dyn), triggers_(triggers) {}

  void addBody(Rigidbody& rb);
  void removeBody(Rigidbody& rb);  // its joints must have let go of it first
  void sync(Rigidbody& rb);        // applies the body's kind now (setKinematic)
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void refresh(Collider& c);  // rebuilds the shape from the fields now

  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);

  // Before a step: the components' fields and transforms, in that order.
  void forgetFresh() { fresh_.clear(); }
  void syncBodies();
  void syncColliders();
  // After a step: drag, then simulated poses back to the objects (parents before children).
  void applyDrag(float dt);
  void writeBack();
  // Before a ray cast: colliders registered since the last step, with fields set since.
  void refreshFresh();

  void clear();  // the world going away: every object out of Bullet, the components unlinked
  size_t bodyCount() const { return bodies_.size(); }
  size_t colliderCount() const { return colliders_.size(); }

 private:
  static ColliderRec* rec(const Collider& c);
  static BodyRec* rec(const Rigidbody& rb);

  BodyRec* bodyFor(const Collider& c) const;
  btTransform objectPose(const Object& o) const;
  void applyMass(BodyRec& b);
  void applyGravity(BodyRec& b);
  void computeInertia(BodyRec& b);
  void addBodyToWorld(BodyRec& b);
  template <class Fn>
  void withBodyOut(BodyRec& b, Fn fn);
  void setBodyPose(BodyRec& b, Vec3 p, Quat q);
  void adoptColliders(BodyRec& b);
  void switchKinematic(BodyRec& b, bool kinematic);

  Vec3 scaleOf(const Collider& c) const;
  void build(ColliderRec& r);
  void place(ColliderRec& r);
  void unplace(ColliderRec& r, bool bodyGoing = false);
  void reattach(ColliderRec& r);
  void rebuild(ColliderRec& r);
  btTransform childLocalPose(const ColliderRec& r) const;
  bool stale(ColliderRec& r, Vec3 scale) const;

  btDiscreteDynamicsWorld& dyn_;
  Triggers& triggers_;
  Vec3 gravity_{0, -9.81f, 0};
  std::vector<std::unique_ptr<ColliderRec>> colliders_;  // registration order
  std::vector<std::unique_ptr<BodyRec>> bodies_;
  uint64_t nextSeq_ = 1;
  // Counts changes to the bodies' kind: a collider's body is looked up again only when this or its
  // transform chain changed. Bodies coming and going move their own colliders (adoptColliders, removeBody),
  // so bubbles spawned every second do not send every collider of the scene looking for its body.
  uint64_t bodyEpoch_ = 1;
  size_t unbuilt_ = 0;            // colliders waiting for shape data
  std::vector<Collider*> fresh_;  // registered since the last step: their fields may still be set
  std::vector<BodyRec*> order_;
};

}  // namespace phys
}  // namespace zl
