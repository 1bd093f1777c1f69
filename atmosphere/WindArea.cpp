/*
 * Every frame the object's yaw is set from the hub's WindController and its place from the
 * glider's x and z. onStart looks both up by tag; the hub is sought only there, while a missing
 * glider is searched for again each frame.
 */
#include "atmosphere/WindArea.hpp"

#include "atmosphere/WindController.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void WindArea::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenu = hub->ref();
    if (auto* wc = hub->getComponent<WindController>()) windControllerScript = wc->ref<WindController>();
  }
  if (Object* g = world().findWithTag("mainPlayer")) mainPlayer = g->ref();
  follow();
}

void WindArea::follow() {
  if (Object* g = mainPlayer.get()) {
    Vec3 p = g->transform().position();
    // Height is pinned to 0, so a climbing glider does not lift the area and what hangs under it.
    transform().setPosition(Vec3(p.x, 0, p.z));
  }
}

void WindArea::onUpdate() {
  if (WindController* wc = windControllerScript.get()) windDirection = wc->windDirection;
  transform().setEulerAngles(Vec3(0, windDirection, 0));
  // The frame that finds the glider only stores it; following resumes on the next one.
  if (!mainPlayer) {
    if (Object* g = world().findWithTag("mainPlayer")) mainPlayer = g->ref();
  } else {
    follow();
  }
}

void WindArea::reflect(TypeBuilder<WindArea>& t) {
  t.field("windDirection", &WindArea::windDirection)
      .field("mainMenu", &WindArea::mainMenu)
      .field("windControllerScript", &WindArea::windControllerScript)
      .field("mainPlayer", &WindArea::mainPlayer);
}

}  // namespace zephlan
