#pragma once
// The joint part of the physics world: hinge constraints built between the bodies' records, rebuilt when
// a side or a frame changes, with limits and the spring and damper applied before each step.
#include <memory>
#include <vector>

#include "engine/physics/private/PhysicsInternal.hpp"

namespace zl {

class HingeJoint;
class Rigidbody;

namespace phys {

class Joints {
 public:
  explicit Joints(btDiscreteDynamicsWorld& dyn) : dyn_(dyn) {}

  void add(HingeJoint& j);
  void remove(HingeJoint& j);
  void sync(HingeJoint& j);  // rebuilds the joint from its fields now
  void syncAll();            // before a step: sides, frames, limits and spring torques
  // A body leaving the world takes down the constraints it holds; they are rebuilt when both sides are back.
  void releaseBody(const BodyRec& b);
  void destroyConstraints();  // the world going away: every constraint out of Bullet
  void clear();               // then the records, unlinked from their joints
  size_t builtCount() const;

 private:
  static JointRec* rec(const HingeJoint& j);
  static BodyRec* rec(const Rigidbody& rb);
  void destroyConstraint(JointRec& j);
  void buildConstraint(JointRec& j, BodyRec& self, BodyRec* connected, Rigidbody* connectedRb);
  void applyJointParams(JointRec& j);
  void springTorque(JointRec& j);
  void syncJoint(JointRec& j);

  btDiscreteDynamicsWorld& dyn_;
  std::vector<std::unique_ptr<JointRec>> joints_;
};

}  // namespace phys
}  // namespace zl
