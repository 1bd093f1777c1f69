/*
 * Runs a countdown that decides when the camera may move. While time is left an update only
 * subtracts the frame time; once it runs out, a new interval is drawn and one ray is cast. Terrain
 * gives a raised ground point, a miss gives the fallback position, and another hit leaves the
 * camera alone.
 */
#include "cameras/PerspectiveCamController.hpp"

#include "core/Zephlan.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"

namespace zephlan {

void PerspectiveCamController::onUpdate() {
  Camera* cam = perspectiveCam.get();
  if (!cam || !cam->isActiveAndEnabled()) {
    // Switched off: the next time it is on it gets a new viewpoint at once.
    timeToSwitchViewsCurrent = 0;
    return;
  }
  if (timeToSwitchViewsCurrent > 0) {
    timeToSwitchViewsCurrent -= static_cast<float>(world().time.dt());
    return;
  }
  // Drawn before the ray, so the wait restarts even if the camera does not move. With 2 s drawn
  // and 0.5 s frames, four updates count down and the fifth picks again.
  timeToSwitchViews = timeToSwitchViewsCurrent = world().random.range(timeToSwitch_Min, timeToSwitch_Max);

  rayOrigin_ = transform().position();
  // The object's own down axis, so a tilted object casts a slanted ray.
  rayDirection_ = -transform().up();
  // Cleared so that a miss does not leave the previous hit readable through hit().
  hit_ = RaycastHit{};
  Transform& camT = cam->transform();
  if (Physics::raycast(world(), rayOrigin_, rayDirection_, camPositionDistance, hit_, mask)) {
    // Anything but the ground (a tree, a thermal's volume) keeps the old viewpoint for this interval.
    if (hit_.object && hit_.object->compareTag(terrainString)) {
      hitPoint = hit_.point;
      // Without a glider the last stored height is used.
      if (Paraglider2* g = paragliderScript.get()) camHeightAboveGround = g->heightAboveGround;
      camT.setPosition(Vec3(hitPoint.x, hitPoint.y + camHeightAboveGround, hitPoint.z));
    }
  } else if (Object* fallback = camPosition.get()) {
    camT.setPosition(fallback->transform().position());
  }
}

void PerspectiveCamController::reflect(TypeBuilder<PerspectiveCamController>& t) {
  using M = PerspectiveCamController;
  t.field("perspectiveCam", &M::perspectiveCam)
      .field("timeToSwitchViews", &M::timeToSwitchViews)
      .field("timeToSwitchViewsCurrent", &M::timeToSwitchViewsCurrent)
      .field("timeToSwitch_Max", &M::timeToSwitch_Max)
      .field("timeToSwitch_Min", &M::timeToSwitch_Min)
      .field("mask", &M::mask)
      .field("hitPoint", &M::hitPoint)
      .field("camHeightAboveGround", &M::camHeightAboveGround)
      .field("paragliderScript", &M::paragliderScript)
      .field("camPosition", &M::camPosition)
      .field("camPositionDistance", &M::camPositionDistance);
}

}  // namespace zephlan
