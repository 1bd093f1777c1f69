#pragma once
// A hinge between the Rigidbody on this object and `connectedBody` (none: fixed to the world). The hinge
// turns about `axis` through `anchor`, both in this object's local space. Its angle is 0 at the pose the
// joint was made in and grows as this body turns about the axis relative to the connected body
// (right-hand sense of the rotation maths: angleAxis(+a, axis)).
#include "engine/math/MathTypes.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

namespace phys {
class Joints;
}  // namespace phys

class PhysicsWorld;

class HingeJoint : public Component {
 public:
  Ref<Rigidbody> connectedBody;  // none: the hinge holds this body to the world
  Vec3 anchor{0, 0, 0};          // local point the hinge turns about
  Vec3 axis{1, 0, 0};            // local axis; see setAxis
  bool useLimits = false;
  float limitMin = 0;  // degrees, -180..180
  float limitMax = 0;
  bool useSpring = false;
  float spring = 0;  // N m per radian away from targetPosition (the short way round)
  float damper = 0;  // N m per radian per second of hinge speed
  // The spring is a torque applied each step: keep spring / (inertia about the hinge) below about
  // 1 / step^2 (2,500 at 50 steps a second). Limit stops act from the step the hinge reaches them.
  float targetPosition = 0;  // degrees

  // Turns the hinge about a new local axis from now on; the present pose becomes angle 0.
  // (Changing `axis` directly does the same at the next physics step.)
  void setAxis(Vec3 localAxis);
  float angle() const;     // degrees, (-180, 180]; 0 while the joint is not built
  float velocity() const;  // degrees per second about the axis

  static void reflect(TypeBuilder<HingeJoint>& b) {
    b.field("connectedBody", &HingeJoint::connectedBody);
    b.field("anchor", &HingeJoint::anchor);
    b.field("axis", &HingeJoint::axis);
    b.field("useLimits", &HingeJoint::useLimits);
    b.field("limitMin", &HingeJoint::limitMin);
    b.field("limitMax", &HingeJoint::limitMax);
    b.field("useSpring", &HingeJoint::useSpring);
    b.field("spring", &HingeJoint::spring);
    b.field("damper", &HingeJoint::damper);
    b.field("targetPosition", &HingeJoint::targetPosition);
  }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend class phys::Joints;
  void* proxy_ = nullptr;
};

}  // namespace zl
