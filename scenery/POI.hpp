#pragma once
// A point-of-interest marker: it turns to face the glider and scales with its distance, so it keeps
// about the same size on screen (scale_Max at distance_Max, in proportion elsewhere).
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class POI : public Component {
 public:
  ObjectRef mainPlayer;  // found by tag while empty
  float scale_Current = 0;
  float scale_Min = 0;  // not read by the marker
  float scale_Max = 0;
  float distance_Max = 0;  // configured positive
  float distance_Current = 0;

  void onUpdate() override;
  static void reflect(TypeBuilder<POI>& t);
};

}  // namespace zephlan
