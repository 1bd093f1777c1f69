#pragma once
// Switches one terrain tile on while the glider is within the terrain render distance and off beyond
// it, each physics step; a tile switched off is neither drawn nor collided with. It sits on an object
// other than the tile, so it keeps running while the tile is off.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class TerrainSettings;

class TerrainActivate : public Component {
 public:
  ObjectRef terrain;  // the tile it switches
  float currentDistance = 0;
  float terrainDistanceToRender = 0;  // copy of the settings' value, refreshed each step

  void onStart() override;
  void onFixedUpdate() override;
  void step();  // one physics step's work (tests call it directly)
  static void reflect(TypeBuilder<TerrainActivate>& t);

 private:
  ObjectRef mainMenu;
  ObjectRef mainPlayer;
  Ref<TerrainSettings> terrainSettingsScript;
};

}  // namespace zephlan
