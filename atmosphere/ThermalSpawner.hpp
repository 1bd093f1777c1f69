#pragma once
// A place where thermals start: while switched on and near the glider it waits a random time, then
// creates a thermal holder on the ground below it; the wait runs again once that thermal has released
// all its bubbles.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;
class ThermalHolder;

class ThermalSpawner : public Component {
 public:
  TemplateRef thermalHolderTemplate;
  float thermalTimeToSpawn_Selected = 0;  // the wait drawn last (a record)
  float thermalTimeToSpawn_Current = 0;   // seconds left until the next thermal
  float distanceFromPlayer = 0;           // to the glider's ground point, metres
  ObjectRef spawnerSphere;

  // State, not scene data.
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;
  Ref<ThermalHolder> thermalHolderScript;
  ObjectRef mainPlayer;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<ThermalSpawner>& t);

 private:
  void drawWait();
};

}  // namespace zephlan
