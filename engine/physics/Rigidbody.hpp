#pragma once
// A rigid body on an object. Kinematic: it follows its object's transform, which code sets (read before
// each physics step). Simulated: the physics world moves it and writes its pose back to the object after
// each step; setting the object's transform from code teleports it. Its colliders are the enabled ones
// on its object and on child objects without a body of their own. Its centre of mass is the object's
// origin; its inertia comes from its solid colliders (mass shared by their size), or is 0.1 kg m^2 per kg
// on each axis without any.
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

namespace phys {
class Bodies;
class Joints;
}  // namespace phys

class PhysicsWorld;

enum class ForceMode {
  Force,          // continuous force (N) over this step: velocity changes by F / mass * step
  Acceleration,   // continuous acceleration (m/s^2) over this step, whatever the mass
  Impulse,        // instant impulse (N s): velocity changes by J / mass now
  VelocityChange  // instant velocity change (m/s) now, whatever the mass
};

class Rigidbody : public Component {
 public:
  // Fields; changes from code take effect at the next physics step (the mass at once for forces).
  float mass = 1;             // kg; held at 1e-7 when set lower (with one warning in the log)
  float drag = 0;             // linear damping per second: after each step v *= 1 / (1 + drag * step)
  float angularDrag = 0.05f;  // angular damping per second, the same way
  bool useGravity = true;
  bool isKinematic = false;     // setting the field equals setKinematic() at the next step
  bool freezeRotation = false;  // simulated bodies do not turn

  // Velocity in world space, m/s. On a kinematic body it is only stored: the velocity a body has
  // when it is switched to simulated is the one set last.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // world axes, radians per second
  void setAngularVelocity(Vec3 w);

  // Forces act on simulated bodies only; continuous ones accumulate until the next step ends.
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);  // world axes, N m
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);

  // Switches now, keeping the present transform; to simulated, with the velocities set last.
  void setKinematic(bool kinematic);

  Vec3 position() const;  // the body's pose as the physics world has it (the object's before registration)
  Quat rotation() const;

  static void reflect(TypeBuilder<Rigidbody>& b) {
    b.field("mass", &Rigidbody::mass);
    b.field("drag", &Rigidbody::drag);
    b.field("angularDrag", &Rigidbody::angularDrag);
    b.field("useGravity", &Rigidbody::useGravity);
    b.field("isKinematic", &Rigidbody::isKinematic);
    b.field("freezeRotation", &Rigidbody::freezeRotation);
  }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend class phys::Bodies;
  friend class phys::Joints;
  void* proxy_ = nullptr;   // the physics world's record while registered
  Vec3 velocity_{0, 0, 0};  // stored while kinematic or unregistered
  Vec3 angularVelocity_{0, 0, 0};
};

}  // namespace zl
