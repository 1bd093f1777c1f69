/*
 * Ties each input component class to the string the type registry knows it by; changing a string
 * breaks the match with data that uses the old one.
 */
#include "input/InputComponentTypes.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "input/Accelerometer.hpp"
#include "input/InputManager.hpp"
#include "input/InputMobile.hpp"
#include "input/SliderEventManager.hpp"

namespace zephlan {

void registerInputComponentTypes() {
  auto& r = TypeRegistry::instance();
  r.add<InputManager>("InputManager");
  r.add<InputMobile>("InputMobile");
  r.add<SliderEventManager>("SliderEventManager");
  r.add<Accelerometer>("Accelerometer");
}

}  // namespace zephlan
