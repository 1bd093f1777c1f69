/*
 * Follows the menu hub's isSlewMode in the late update: it enables the slew camera, or disables it
 * and copies the main camera's pose and field of view into it. Without a camera or a hub it does
 * nothing.
 */
#include "cameras/SlewCameraView.hpp"

#include "core/Zephlan.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/World.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

void SlewCameraView::onStart() {
  if (Object* hub = world().findWithTag("mainMenu"))
    if (auto* c = hub->getComponent<MainMenuController>()) hub_ = c->ref<MainMenuController>();
}

void SlewCameraView::onLateUpdate() {
  Camera* cam = slewCamera.get();
  MainMenuController* hub = hub_.get();
  if (!cam || !hub) return;
  if (hub->isSlewMode) {
    // From here on the pose is left alone, since copying the view would undo the flying.
    if (!cam->enabled()) cam->setEnabled(true);
    return;
  }
  if (cam->enabled()) cam->setEnabled(false);
  // After all frame updates the views have been placed and aimed for this frame.
  if (Camera* view = Camera::main(world())) {
    cam->transform().setPositionAndRotation(view->transform().position(), view->transform().rotation());
    cam->fieldOfView = view->fieldOfView;
  }
}

void SlewCameraView::reflect(TypeBuilder<SlewCameraView>& t) { t.field("slewCamera", &SlewCameraView::slewCamera); }

}  // namespace zephlan
