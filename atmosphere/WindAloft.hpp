#pragma once
// The wind above the ground layer. The terrain-following wind holders skim the ground, so a glider a few
// hundred metres up would feel no wind at all. This keeps a second layer of spawners (its children,
// under `lanes`) at the glider's own height and switches it on once the glider is clear of the ground
// layer, and switches the ground layer (`groundLanes`) off while the glider is far above it. Sits on an
// object inside the wind area, so it moves and turns with it.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class Paraglider2;

class WindAloft : public Component {
 public:
  ObjectRef mainPlayer;                   // the glider, found by its tag
  Ref<Paraglider2> paragliderScript;      // its flight model: the height above the ground
  ObjectRef lanes;                        // tuning: the spawners kept at the glider's height
  ObjectRef groundLanes;                  // tuning: the terrain-following spawners; may be empty
  float heightOffset = 0;                 // tuning: the layer's height over the glider, m
  float minHeightAboveGround = 0;         // tuning: the layer runs above this glider height over the ground, m
  float maxHeightAboveGround_Ground = 0;  // tuning: the ground layer stops above this height; 0 never
  float hysteresis = 0;                   // tuning: metres either side of each switching height
  float heightAboveGround = 0;            // state: the glider's height over the ground, last read

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<WindAloft>& t);

 private:
  void findGlider();
};

}  // namespace zephlan
