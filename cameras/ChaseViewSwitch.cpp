/*
 * Turns the intro flight's running flag into the hub's flag and the active states of two camera
 * objects, once per late update.
 */
#include "cameras/ChaseViewSwitch.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

void ChaseViewSwitch::reflect(TypeBuilder<ChaseViewSwitch>& b) {
  b.field("introCam", &ChaseViewSwitch::introCam)
      .field("introCamera", &ChaseViewSwitch::introCamera)
      .field("chaseCamera", &ChaseViewSwitch::chaseCamera);
}

void ChaseViewSwitch::onStart() {
  if (Object* hub = world().findWithTag("mainMenu"))
    if (auto* c = hub->getComponent<MainMenuController>()) hub_ = c->ref<MainMenuController>();
}

void ChaseViewSwitch::onLateUpdate() {
  // False when no intro flight is set, so the chase camera is shown.
  bool intro = introCam && introCam->isCamActive;
  if (hub_) hub_->isIntroCamActive = intro;
  if (introCamera && introCamera->activeSelf() != intro) introCamera->setActive(intro);
  // Equal states mean a change is due, since the chase camera is the inverse of the intro.
  if (chaseCamera && chaseCamera->activeSelf() == intro) chaseCamera->setActive(!intro);
}

}  // namespace zephlan
