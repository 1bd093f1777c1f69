#pragma once
// Moves the perspective camera to a new viewpoint at random intervals while it is on: the ground below
// this object, raised by the glider's own height above the ground (or a fallback point when the ray
// finds no ground). It only moves the camera; a LookAt on the camera aims it.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Camera;
}  // namespace zl

namespace zephlan {

class Paraglider2;

class PerspectiveCamController : public Component {
 public:
  Ref<Camera> perspectiveCam;
  float timeToSwitchViews = 0;         // the interval last drawn, s
  float timeToSwitchViewsCurrent = 0;  // s left until the next viewpoint
  float timeToSwitch_Max = 0;
  float timeToSwitch_Min = 0;
  LayerMask mask{0};  // layers the ray may hit
  Vec3 hitPoint{0, 0, 0};
  float camHeightAboveGround = 0;  // m above the hit point
  Ref<Paraglider2> paragliderScript;
  ObjectRef camPosition;          // fallback viewpoint
  float camPositionDistance = 0;  // ray length, m

  void onUpdate() override;
  static void reflect(TypeBuilder<PerspectiveCamController>& t);

  // The last ray and its result, for tests and the inspector.
  Vec3 rayOrigin() const { return rayOrigin_; }
  Vec3 rayDirection() const { return rayDirection_; }
  const RaycastHit& hit() const { return hit_; }

 private:
  Vec3 rayOrigin_{0, 0, 0}, rayDirection_{0, -1, 0};
  RaycastHit hit_;
  std::string terrainString = "Terrain";
};

}  // namespace zephlan
