/*
 * Fills the type registry with the atmosphere components, pairing each class with the text name it
 * is looked up by. It keeps no state of its own, but it has to run before scene data that names
 * these types is loaded.
 */
#include "atmosphere/AtmosphereTypes.hpp"

#include "atmosphere/InteractionManager.hpp"
#include "atmosphere/ThermalHolder.hpp"
#include "atmosphere/ThermalInteraction.hpp"
#include "atmosphere/ThermalSpawner.hpp"
#include "atmosphere/ThermalSpawnerController.hpp"
#include "atmosphere/WindAloft.hpp"
#include "atmosphere/WindArea.hpp"
#include "atmosphere/WindBubble.hpp"
#include "atmosphere/WindBubbleKiller.hpp"
#include "atmosphere/WindBubbleSpawner.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/WindHolder.hpp"
#include "atmosphere/WindHolder2.hpp"
#include "atmosphere/WindInteraction.hpp"
#include "atmosphere/thermalBubble.hpp"
#include "core/Zephlan.hpp"

namespace zephlan {

// One line per atmosphere component.
void registerAtmosphereTypes() {
  auto& r = TypeRegistry::instance();
  // The text is separate from the class name, so renaming a class in code must leave the text
  // alone unless the scene data changes with it.
  r.add<WindController>("WindController");
  r.add<WindArea>("WindArea");
  r.add<WindAloft>("WindAloft");
  r.add<WindBubbleSpawner>("WindBubbleSpawner");
  r.add<WindHolder>("WindHolder");
  r.add<WindHolder2>("WindHolder2");
  r.add<WindBubble>("WindBubble");
  r.add<WindBubbleKiller>("WindBubbleKiller");
  r.add<WindInteraction>("WindInteraction");
  r.add<InteractionManager>("InteractionManager");
  r.add<ThermalSpawnerController>("ThermalSpawnerController");
  r.add<ThermalSpawner>("ThermalSpawner");
  r.add<ThermalHolder>("ThermalHolder");
  // Lower-case like the class; ThermalInteraction searches for an object tag of the same spelling.
  r.add<thermalBubble>("thermalBubble");
  r.add<ThermalInteraction>("ThermalInteraction");
}

}  // namespace zephlan
