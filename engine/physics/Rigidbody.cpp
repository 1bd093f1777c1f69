/*
 * Passes a body's velocities, forces and pose to the Bullet body in its BodyRec, reached through
 * proxy_, which is set only between registration and removal. While that record is missing or
 * kinematic, velocities live in the component's own fields and forces are dropped. Enabling
 * registers the body with the PhysicsWorld, and disabling takes it out.
 */
#include "engine/physics/Rigidbody.hpp"

#include "engine/physics/private/PhysicsInternal.hpp"

namespace zl {

using namespace phys;

namespace {
btRigidBody* simulated(void* proxy) {
  auto* b = static_cast<BodyRec*>(proxy);
  return b && !b->kinematic ? b->rigid.get() : nullptr;
}

// Forces use the mass as it is now, even when the field was written in this same step.
btRigidBody* simulatedWithMass(void* proxy, float mass) {
  // Writes the new mass into the record too, so the next syncBodies finds no difference. Inertia
  // is kept per kg: 0.1 per kg at 2 kg gives 0.2. The world tensor is refreshed at once because
  // torques in this step read it.
  btRigidBody* body = simulated(proxy);
  if (!body) return nullptr;
  auto* b = static_cast<BodyRec*>(proxy);
  float m = mass >= 1e-7f ? mass : 1e-7f;  // NaN too
  if (m != b->mass) {
    b->mass = m;
    body->setMassProps(m, b->unitInertia * m);
    body->updateInertiaTensor();
  }
  return body;
}
}  // namespace

Vec3 Rigidbody::velocity() const {
  if (auto* b = simulated(proxy_)) return toGl(b->getLinearVelocity());
  return velocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
  // Goes stale while simulated; removal or a switch to kinematic overwrites it with Bullet's
  // value.
  velocity_ = v;
  if (auto* b = simulated(proxy_)) b->setLinearVelocity(toBt(v));
}

Vec3 Rigidbody::angularVelocity() const {
  if (auto* b = simulated(proxy_)) return toGl(b->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  if (auto* b = simulated(proxy_)) b->setAngularVelocity(toBt(freezeRotation ? Vec3(0) : w));
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
  btRigidBody* b = simulatedWithMass(proxy_, mass);
  if (!b) return;
  btVector3 v = toBt(f);
  float m = b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f;
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(v);
      break;
    case ForceMode::Acceleration:
      // Bullet divides by mass, so multiplying first cancels it: 3 m/s^2 on 2 kg becomes 6 N.
      b->applyCentralForce(v * m);
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(v);
      break;
    case ForceMode::VelocityChange:
      b->setLinearVelocity(b->getLinearVelocity() + v);
      break;
  }
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
  btRigidBody* b = simulatedWithMass(proxy_, mass);
  // VelocityChange below writes the angular velocity directly, past Bullet's angular factor, so
  // frozen bodies must leave here.
  if (!b || freezeRotation) return;
  btVector3 v = toBt(t);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(v);
      break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration with the body's present world inertia.
      btMatrix3x3 inv = b->getInvInertiaTensorWorld();
      if (std::abs(inv.determinant()) > 1e-20f) b->applyTorque(inv.inverse() * v);
      break;
    }
    case ForceMode::Impulse:
      b->applyTorqueImpulse(v);
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + v);
      break;
  }
}

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
  btRigidBody* b = simulatedWithMass(proxy_, mass);
  if (!b) return;
  // World-axis arm from the centre of mass: 10 N along y applied 2 m out along x adds a torque of
  // 20 N m about z.
  btVector3 rel = toBt(p) - b->getCenterOfMassPosition();
  btVector3 v = toBt(f);
  float m = b->getInvMass() > 0 ? 1.0f / b->getInvMass() : 0.0f;
  switch (mode) {
    case ForceMode::Force:
      b->applyForce(v, rel);
      break;
    case ForceMode::Acceleration:
      b->applyForce(v * m, rel);
      break;
    case ForceMode::Impulse:
      b->applyImpulse(v, rel);
      break;
    case ForceMode::VelocityChange:
      b->applyImpulse(v * m, rel);
      break;
  }
}

void Rigidbody::setKinematic(bool kinematic) {
  // Set before sync, which reads this field; an unregistered body picks it up when added.
  isKinematic = kinematic;
  if (!proxy_) return;
  if (auto* pw = PhysicsWorld::of(world())) pw->sync(*this);
}

Vec3 Rigidbody::position() const {
  // Kinematic bodies answer from the record too, so a transform moved since the last sync does not
  // show yet.
  if (auto* b = static_cast<BodyRec*>(proxy_)) return toGl(b->rigid->getWorldTransform().getOrigin());
  return transform().position();
}

Quat Rigidbody::rotation() const {
  if (auto* b = static_cast<BodyRec*>(proxy_)) return toGl(b->rigid->getWorldTransform().getRotation());
  return transform().rotation();
}

void Rigidbody::onEnable() {
  if (auto* pw = PhysicsWorld::of(world())) pw->add(*this);
}

void Rigidbody::onDisable() {
  if (!proxy_) return;
  if (auto* pw = PhysicsWorld::of(world())) pw->remove(*this);
}

}  // namespace zl
