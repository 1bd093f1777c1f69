/*
 * Takes its heading from the hub's controller once in onStart, then in each fixed step reads the
 * current wind speed and moves forward by it. A speed change therefore reaches living holders, a
 * direction change does not.
 */
#include "atmosphere/WindHolder.hpp"

#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void WindHolder::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
  if (WindController* wc = windControllerScript.get()) windDirection = wc->windDirection;
  transform().setEulerAngles(Vec3(0, windDirection, 0));
}

void WindHolder::onFixedUpdate() {
  if (WindController* wc = windControllerScript.get()) windSpeed = wc->windSpeed;
  // No holder outlives a calm: 0 or less removes it.
  if (windSpeed <= 0) world().destroy(&object());
  // Forward includes pitch, so a tilted holder also climbs or sinks. At 5 m/s a 0.02 s step moves
  // it 0.1 m.
  transform().setPosition(transform().position() + transform().forward() * windSpeed * world().time.dt());
}

void WindHolder::reflect(TypeBuilder<WindHolder>& t) {
  t.field("windDirection", &WindHolder::windDirection).field("windSpeed", &WindHolder::windSpeed);
}

}  // namespace zephlan
