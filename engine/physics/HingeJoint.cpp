/*
 * Registers the hinge with the PhysicsWorld and reads its motion from the Bullet constraint in the
 * record behind `proxy_`. Without a constraint, both readings are 0.
 */
#include "engine/physics/HingeJoint.hpp"

#include "engine/physics/private/PhysicsInternal.hpp"

namespace zl {

using namespace phys;

void HingeJoint::setAxis(Vec3 localAxis) {
  axis = localAxis;
  if (!proxy_) return;
  if (auto* pw = PhysicsWorld::of(world())) pw->sync(*this);
}

float HingeJoint::angle() const {
  auto* r = static_cast<JointRec*>(proxy_);
  if (!r || !r->c) return 0;
  return r->c->getHingeAngle() * kRad2Deg;
}

float HingeJoint::velocity() const {
  auto* r = static_cast<JointRec*>(proxy_);
  if (!r || !r->c) return 0;
  const btRigidBody& a = r->c->getRigidBodyA();
  btVector3 ax = a.getCenterOfMassTransform().getBasis() * r->c->getAFrame().getBasis().getColumn(2);
  // Column 2 is the hinge frame's z axis, which Bullet hinges turn about. Spins of 3 and 1 rad/s
  // along it give 2, about 114.6 degrees per second.
  btVector3 w = a.getAngularVelocity() - r->c->getRigidBodyB().getAngularVelocity();
  return w.dot(ax) * kRad2Deg;
}

void HingeJoint::onEnable() {
  if (auto* pw = PhysicsWorld::of(world())) pw->add(*this);
}

void HingeJoint::onDisable() {
  if (!proxy_) return;
  if (auto* pw = PhysicsWorld::of(world())) pw->remove(*this);
}

}  // namespace zl
