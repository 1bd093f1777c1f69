/*
 * Finds the input manager once at start, then copies the device acceleration each frame while that
 * manager's mobile flag is set; otherwise the last reading stays.
 */
#include "input/Accelerometer.hpp"

#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/World.hpp"
#include "input/InputManager.hpp"

namespace zephlan {

void Accelerometer::onStart() {
  Object* hub = world().findWithTag("mainMenu");
  if (!hub) return;
  mainMenuController = hub->ref();
  if (auto* m = hub->getComponent<InputManager>()) inputMangerScript = m->ref<InputManager>();
}

void Accelerometer::onUpdate() {
  InputManager* m = inputMangerScript.get();
  const Input* in = world().service<Input>();
  if (m && in && m->platform_IsMobile) acceleration = in->acceleration();
}

}  // namespace zephlan
