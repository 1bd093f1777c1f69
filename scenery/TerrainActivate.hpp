#pragma once
// Switches one terrain tile on while the glider is within the terrain render distance and off beyond
// it, each physics step; a tile switched off is neither drawn nor collided with. It sits on an object
// other than the tile, so it keeps running while the tile is off.
#include <vector>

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

  // The switches made together (a generated valley's, one a tile, made one after another) run in one
  // call: this one, the first, steps the others right after itself each physics step, in their order,
  // and they leave the physics-step calls. So each is stepped where its own call came, and the glider
  // and the settings are read once for all of them. A follower's own call no longer steps it, so it
  // switches only while its leader runs.
  void lead(const std::vector<TerrainActivate*>& followers);

 private:
  void stepAt(Vec3 player, const TerrainSettings* s);  // step() with the glider's position read already

  ObjectRef mainMenu;
  ObjectRef mainPlayer;
  Ref<TerrainSettings> terrainSettingsScript;
  std::vector<Ref<TerrainActivate>> followers_;
  bool led_ = false;    // stepped by the first of its switches
  bool begun_ = false;  // its start has run
};

}  // namespace zephlan
