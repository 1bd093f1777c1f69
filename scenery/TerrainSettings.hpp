#pragma once
// The terrain render distance shared by every tile's switch; sits on the hub (tag "mainMenu").
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class TerrainSettings : public Component {
 public:
  float terrainDistanceToRender = 0;  // m: tiles whose centre is this close to the glider are on

  static void reflect(TypeBuilder<TerrainSettings>& t) {
    t.field("terrainDistanceToRender", &TerrainSettings::terrainDistanceToRender);
  }
};

}  // namespace zephlan
