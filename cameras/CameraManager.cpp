#include "cameras/CameraManager.hpp"

#include "cameras/IntroCam.hpp"
#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

void CameraManager::onStart() {
  introCamFinished = false;
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenuController = hub->ref();
    if (auto* c = hub->getComponent<MainMenuController>()) mainMenuControllerScript = c->ref<MainMenuController>();
  }
}

void CameraManager::select(View v) {
  isCamera_3rdPerson = v == View::ThirdPerson;
  isCamera_1stPerson = v == View::FirstPerson;
  isCamera_Perspective = v == View::Perspective;
  isCamera_Crashed = v == View::Crashed;
  isCamera_Intro = v == View::Intro;
}

void CameraManager::switchTo(View v) {
  // One camera on, the four others off (in the order intro, chase, first person, perspective, crash).
  auto set = [](Ref<Camera>& c, bool on) {
    if (Camera* cam = c.get(); cam && cam->enabled() != on) cam->setEnabled(on);
  };
  set(camera_Intro, v == View::Intro);
  set(camera_3rdPerson, v == View::ThirdPerson);
  set(camera_1stPerson, v == View::FirstPerson);
  set(camera_Perspective, v == View::Perspective);
  set(camera_Crashed, v == View::Crashed);
  if (Object* n = neck.get()) n->transform().setLocalScale(v == View::FirstPerson ? scale_0 : scale_1);
}

void CameraManager::onUpdate() {
  // 1. The cameras follow the selection (a selection made since the last frame takes effect now). With
  // several flags set every matching switch runs, so the last in this order wins.
  if (isCamera_3rdPerson) switchTo(View::ThirdPerson);
  if (isCamera_1stPerson) switchTo(View::FirstPerson);
  if (isCamera_Perspective) switchTo(View::Perspective);
  if (isCamera_Crashed) switchTo(View::Crashed);
  if (isCamera_Intro) switchTo(View::Intro);

  // 2. The player's view key.
  if (const Input* in = world().service<Input>(); in && in->getKeyDown(Key::T)) toggleCameras();

  // 3. Forced views override any choice made this frame.
  Paraglider2* glider = paragliderScript.get();
  IntroCam* intro = introCam_Script.get();
  if (glider && glider->isCrashed) {
    select(View::Crashed);
    // The holder goes to the point captured last frame; the capture is made once, so the crash camera
    // stays where the chase camera was at the moment of the crash.
    if (Object* holder = crashCamHolder.get()) holder->transform().setPosition(crashPosition);
    if (!grabCrashPosition) {
      if (Camera* chase = camera_3rdPerson.get()) crashPosition = chase->transform().position();
      grabCrashPosition = true;
    }
  } else if (intro && intro->isCamActive) {
    select(View::Intro);
  } else if (!introCamFinished) {
    select(View::ThirdPerson);
    introCamFinished = true;
  }

  // 4. The hub shows the intro instructions while the intro view is on.
  if (MainMenuController* hub = mainMenuControllerScript.get()) hub->isIntroCamActive = isCamera_Intro;
}

void CameraManager::toggleCameras() {
  // Acts on the first set flag in this order; during the intro or after a crash nothing changes.
  if (isCamera_1stPerson)
    select(View::ThirdPerson);
  else if (isCamera_3rdPerson)
    select(View::Perspective);
  else if (isCamera_Perspective)
    select(View::FirstPerson);
}

bool CameraManager::viewForced() const {
  const Paraglider2* glider = paragliderScript.get();
  const IntroCam* intro = introCam_Script.get();
  return (glider && glider->isCrashed) || (intro && intro->isCamActive);
}

// A view chosen while the intro flies or after a crash would be undone by the next frame's forced view,
// but only after its camera had flashed on for that frame; such a choice is not taken at all.
void CameraManager::setTo3rdPerson() {
  if (!viewForced()) select(View::ThirdPerson);
}
void CameraManager::setToPerspective() {
  if (!viewForced()) select(View::Perspective);
}
void CameraManager::setToFirstPerson() {
  if (!viewForced()) select(View::FirstPerson);
}

void CameraManager::reflect(TypeBuilder<CameraManager>& t) {
  using M = CameraManager;
  t.field("isCamera_3rdPerson", &M::isCamera_3rdPerson)
      .field("isCamera_1stPerson", &M::isCamera_1stPerson)
      .field("isCamera_Perspective", &M::isCamera_Perspective)
      .field("isCamera_Crashed", &M::isCamera_Crashed)
      .field("isCamera_Intro", &M::isCamera_Intro)
      .field("camera_3rdPerson", &M::camera_3rdPerson)
      .field("camera_1stPerson", &M::camera_1stPerson)
      .field("camera_Perspective", &M::camera_Perspective)
      .field("camera_Crashed", &M::camera_Crashed)
      .field("camera_Intro", &M::camera_Intro)
      .field("introCam_Script", &M::introCam_Script)
      .field("neck", &M::neck)
      .field("scale_1", &M::scale_1)
      .field("scale_0", &M::scale_0)
      .field("crashPosition", &M::crashPosition)
      .field("paragliderScript", &M::paragliderScript)
      .field("grabCrashPosition", &M::grabCrashPosition)
      .field("crashCamHolder", &M::crashCamHolder)
      .field("introCamFinished", &M::introCamFinished)
      .op("toggleCameras", &M::toggleCameras)
      .op("setTo3rdPerson", &M::setTo3rdPerson)
      .op("setToPerspective", &M::setToPerspective)
      .op("setToFirstPerson", &M::setToFirstPerson);
}

}  // namespace zephlan
