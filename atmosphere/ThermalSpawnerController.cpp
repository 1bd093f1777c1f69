#include "atmosphere/ThermalSpawnerController.hpp"

#include "core/Zephlan.hpp"
#include "engine/physics/Collider.hpp"

namespace zephlan {

void ThermalSpawnerController::onStart() {
  if (Object* s = thermalSpawner.get()) s->setActive(false);
}

// "MainPlayer" with a capital M is the pilot's own trigger, not the glider ("mainPlayer").
void ThermalSpawnerController::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("MainPlayer"))
    if (Object* s = thermalSpawner.get()) s->setActive(true);
}

void ThermalSpawnerController::onTriggerExit(Collider& other) {
  if (other.object().compareTag("MainPlayer"))
    if (Object* s = thermalSpawner.get()) s->setActive(false);
}

void ThermalSpawnerController::reflect(TypeBuilder<ThermalSpawnerController>& t) {
  t.field("thermalSpawner", &ThermalSpawnerController::thermalSpawner);
}

}  // namespace zephlan
