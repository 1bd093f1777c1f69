/*
 * Each hinge component gets a record on registration, but its Bullet constraint is made only in a
 * sync that finds a usable body record for both sides. A sync compares the record with the
 * component's current fields, drops a stale constraint, builds a new one if it can, then applies
 * stops and spring torque. Constraints refer to the bodies' Bullet objects, so they must be taken
 * down while those bodies still exist.
 */
#include "engine/physics/private/PhysicsJoints.hpp"

#include <algorithm>
#include <cstring>

#include "engine/physics/HingeJoint.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace zl::phys {

namespace {

// `z` must be unit length. Bullet's hinge turns about its frame's z axis; the matrix constructor
// takes rows, so the three vectors are interleaved to land in the columns.
btMatrix3x3 basisWithZ(btVector3 z) {
  btVector3 x, y;
  btPlaneSpace1(z, x, y);  // x cross y = z
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

}  // namespace

JointRec* Joints::rec(const HingeJoint& j) { return static_cast<JointRec*>(j.proxy_); }
BodyRec* Joints::rec(const Rigidbody& rb) { return static_cast<BodyRec*>(rb.proxy_); }

void Joints::add(HingeJoint& j) {
  if (j.proxy_) return;
  auto r = std::make_unique<JointRec>();
  r->j = &j;
  j.proxy_ = r.get();
  joints_.push_back(std::move(r));
}

void Joints::remove(HingeJoint& j) {
  auto* r = rec(j);
  if (!r) return;
  // Bullet's world holds a raw pointer to the constraint, so it must leave before the record that
  // owns it is freed.
  destroyConstraint(*r);
  j.proxy_ = nullptr;
  joints_.erase(std::find_if(joints_.begin(), joints_.end(), [r](auto& p) { return p.get() == r; }));
}

void Joints::sync(HingeJoint& j) {
  if (auto* r = rec(j)) {
    // Forces new frames even if no field differs; the flag stays set until a build succeeds.
    r->rebuild = true;
    syncJoint(*r);
  }
}

void Joints::syncAll() {
  for (auto& j : joints_) syncJoint(*j);
}

void Joints::releaseBody(const BodyRec& b) {
  for (auto& j : joints_)
    if (j->self == &b || j->connected == &b) destroyConstraint(*j);
}

void Joints::destroyConstraints() {
  for (auto& j : joints_) destroyConstraint(*j);
}

void Joints::clear() {
  // Nothing here takes constraints out of Bullet's world, so destroyConstraints must have run
  // first.
  for (auto& j : joints_) j->j->proxy_ = nullptr;
  joints_.clear();
}

size_t Joints::builtCount() const {
  size_t n = 0;
  for (auto& j : joints_) n += j->c ? 1 : 0;
  return n;
}

void Joints::destroyConstraint(JointRec& j) {
  if (!j.c) return;
  dyn_.removeConstraint(j.c.get());
  j.c.reset();
  j.self = j.connected = nullptr;
  j.connectedRb = nullptr;
}

void Joints::buildConstraint(JointRec& j, BodyRec& self, BodyRec* connected, Rigidbody* connectedRb) {
  HingeJoint& h = *j.j;
  btTransform ours = self.rigid->getCenterOfMassTransform();
  btVector3 pivot = ours.invXform(toBt(h.transform().transformPoint(h.anchor)));
  // A near-zero axis cannot be normalised and falls back to x.
  Vec3 ax = glm::length(h.axis) > 1e-6f ? glm::normalize(h.axis) : Vec3(1, 0, 0);
  btTransform frameA(basisWithZ(toBt(ax)), pivot);
  // The other side's frame is this one as it stands now, so the present pose is angle 0.
  btRigidBody& other = connected ? *connected->rigid : btTypedConstraint::getFixedBody();
  // A rebuild therefore moves the zero: a door rebuilt while 30 degrees open measures its stops
  // and spring target from there.
  btTransform frameB = other.getCenterOfMassTransform().inverse() * ours * frameA;
  j.c = std::make_unique<btHingeConstraint>(*self.rigid, other, frameA, frameB, false);
  j.self = &self;
  j.connected = connected;
  j.connectedRb = connectedRb;
  j.anchor = h.anchor;
  j.axis = h.axis;
  j.rebuild = false;
  j.limitsSet = false;  // a new constraint: its stops are given below
  applyJointParams(j);
  dyn_.addConstraint(j.c.get(), true);
}

void Joints::applyJointParams(JointRec& j) {
  HingeJoint& h = *j.j;
  // Compared by bits, so a NaN stop equals itself and is not given again each time.
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  if (j.limitsSet && h.useLimits == j.setUseLimits &&
      (!h.useLimits || (same(h.limitMin, j.setLimitMin) && same(h.limitMax, j.setLimitMax))))
    return;
  j.limitsSet = true;
  j.setUseLimits = h.useLimits;
  j.setLimitMin = h.limitMin;
  j.setLimitMax = h.limitMax;
  if (h.useLimits) {
    float lo = std::clamp(h.limitMin, -180.0f, 180.0f) * kDeg2Rad;
    float hi = std::clamp(h.limitMax, -180.0f, 180.0f) * kDeg2Rad;
    // Stops of 90 and -200 clamp to 90 and -180, then swap to -180..90; unswapped, Bullet would
    // read them as no limit.
    if (lo > hi) std::swap(lo, hi);
    j.c->setLimit(lo, hi);
  } else {
    j.c->setLimit(1, -1);  // low above high: no limit
  }
}

// The spring and damper push as a torque pair about the hinge axis, toward the target the short way.
void Joints::springTorque(JointRec& j) {
  HingeJoint& h = *j.j;
  if (!h.useSpring || !j.c) return;
  btRigidBody& a = j.c->getRigidBodyA();
  btRigidBody& b = j.c->getRigidBodyB();
  btVector3 axis = a.getCenterOfMassTransform().getBasis() * j.c->getAFrame().getBasis().getColumn(2);
  // Wrapped to half a turn either way: target 170 at angle -170 gives -20 degrees, not 340.
  float error = btNormalizeAngle(h.targetPosition * kDeg2Rad - j.c->getHingeAngle());
  float speed = (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis);
  float tau = std::max(0.0f, h.spring) * error - std::max(0.0f, h.damper) * speed;
  a.applyTorque(axis * tau);
  b.applyTorque(-axis * tau);  // nothing on the world or a kinematic holder
}

void Joints::syncJoint(JointRec& j) {
  HingeJoint& h = *j.j;
  // The first live Rigidbody stays the first while it lives (components are only ever added after it).
  Rigidbody* selfRb = j.selfRb.get();
  if (!selfRb || selfRb->isDestroyed()) {
    selfRb = h.object().getComponent<Rigidbody>();
    j.selfRb = selfRb ? selfRb->ref<Rigidbody>() : Ref<Rigidbody>();
  }
  BodyRec* self = selfRb ? rec(*selfRb) : nullptr;
  Rigidbody* connRb = h.connectedBody.get();
  BodyRec* conn = connRb ? rec(*connRb) : nullptr;
  // A connected body without a record makes the joint wait instead of hinging it to the world; a
  // body cannot be hinged to itself.
  bool ready = self && (!connRb || conn) && conn != self;
  if (j.c && (!ready || self != j.self || conn != j.connected || connRb != j.connectedRb || h.anchor != j.anchor ||
              h.axis != j.axis || j.rebuild))
    destroyConstraint(j);
  if (!j.c && ready) buildConstraint(j, *self, conn, connRb);
  if (j.c) {
    applyJointParams(j);
    springTorque(j);
  }
}

}  // namespace zl::phys
