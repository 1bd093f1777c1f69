#include "cameras/CameraSmooth.hpp"

#include <algorithm>
#include <cmath>

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "glider/AddForce.hpp"

namespace zephlan {

void CameraSmooth::onStart() { time_Current = 0; }

void CameraSmooth::onLateUpdate() {
  const float dt = static_cast<float>(world().time.dt());
  Transform& t = transform();

  if (Object* g = paraglider.get()) {
    const float gx = g->transform().eulerAngles().x;
    paraglider_XRotation = gx;
    XRotation = gx > 0 ? 360 - gx : gx;
  }

  // The ratio is taken before the increment, so it ramps from 0 and may end one frame above 1.
  time_Ratio = time_Current / time;
  if (time > time_Current) time_Current += dt;

  const float ey = t.localEulerAngles().y;
  eulerAnglesY = ey;
  yRotation = ey > 180 ? ey - 360 : ey;

  float d = 0;
  if (AddForce* rig = addForceScript.get()) d = rig->input_BrakeLeft - rig->input_BrakeRight;

  // Compared in double precision against 0.05, so a single-precision 0.05 counts as uneven.
  if (std::fabs(static_cast<double>(d)) > 0.05) {
    // Beyond max_yRotation the factor turns negative and pushes the rig back.
    const float ease = std::min(1 - std::fabs(yRotation) / max_yRotation, 1.0f);
    t.rotate(Vec3(0, 1, 0), time_Ratio * d * ease * dt * speedCamera, Space::Self);
  } else {
    time_Current = 0;
    if (yRotation < -1) t.rotate(Vec3(0, 1, 0), dt * speedCamera, Space::Self);
    if (yRotation > 1) t.rotate(Vec3(0, 1, 0), -(dt * speedCamera), Space::Self);
  }

  const Vec3 local = t.localEulerAngles();
  t.setLocalEulerAngles(Vec3(XRotation, local.y, local.z));
  const Vec3 w = t.eulerAngles();
  t.setEulerAngles(Vec3(w.x, w.y, 0));
}

void CameraSmooth::reflect(TypeBuilder<CameraSmooth>& t) {
  using M = CameraSmooth;
  t.field("speedCamera", &M::speedCamera)
      .field("addForceScript", &M::addForceScript)
      .field("max_yRotation", &M::max_yRotation)
      .field("eulerAnglesY", &M::eulerAnglesY)
      .field("yRotation", &M::yRotation)
      .field("time", &M::time)
      .field("time_Current", &M::time_Current)
      .field("time_Ratio", &M::time_Ratio)
      .field("paraglider", &M::paraglider)
      .field("paraglider_XRotation", &M::paraglider_XRotation)
      .field("XRotation", &M::XRotation);
}

}  // namespace zephlan
