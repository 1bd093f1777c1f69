#pragma once
// The trigger volume of a thermal spawner: switches the spawner on while the pilot's thermal trigger
// (tag "MainPlayer") is inside it and off again when it leaves.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class ThermalSpawnerController : public Component {
 public:
  ObjectRef thermalSpawner;

  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  static void reflect(TypeBuilder<ThermalSpawnerController>& t);
};

}  // namespace zephlan
