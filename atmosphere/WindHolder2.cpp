#include "atmosphere/WindHolder2.hpp"

#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "glider/BelowGroundTest.hpp"

namespace zephlan {

void WindHolder2::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
  if (WindController* wc = windControllerScript.get()) windDirection = wc->windDirection;
  transform().setEulerAngles(Vec3(0, windDirection, 0));
}

void WindHolder2::onUpdate() {
  const float dt = world().time.dt();
  if (WindController* wc = windControllerScript.get()) windSpeed = wc->windSpeed;
  // The forward axis carries the present pitch, so the holder climbs or descends as it goes.
  const Vec3 next = transform().position() + transform().forward() * windSpeed * dt;
  if (BelowGroundTest* test = belowGroundTestScript.get()) isBellowTerrain = test->isBellowTerrain;
  // A positive turn about x tilts the forward axis down. Moved, then turned in its own space, in one change.
  transform().setPositionAndTurn(next, Vec3(isBellowTerrain ? -rotationSpeedDown * dt : rotationSpeedUp * dt, 0, 0));
}

void WindHolder2::reflect(TypeBuilder<WindHolder2>& t) {
  using H = WindHolder2;
  t.field("belowGroundTestScript", &H::belowGroundTestScript)
      .field("windDirection", &H::windDirection)
      .field("windSpeed", &H::windSpeed)
      .field("rotationSpeedUp", &H::rotationSpeedUp)
      .field("rotationSpeedDown", &H::rotationSpeedDown)
      .field("isBellowTerrain", &H::isBellowTerrain);
}

}  // namespace zephlan
