#pragma once
// A point-of-interest marker: it turns to face the glider and scales with its distance, so it keeps
// about the same size on screen (scale_Max at distance_Max, in proportion elsewhere).
// In runs whose frames are not drawn nothing looks at the marker while the run goes on, so its turn and
// scale are put off (its fields are kept every frame): the last ones are made when the world is read
// out (World::settle), exactly as they would have been made.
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
  void onSettle() override;
  void onDestroy() override { onSettle(); }  // what was put off still counts if only this goes
  static void reflect(TypeBuilder<POI>& t);

 private:
  // The last turn put off (the direction to the glider and the parent's world rotation then) and
  // whether the scale is owed.
  bool turnPending_ = false, scalePending_ = false;
  Vec3 turnDirection_{0, 0, 1};
  Quat turnParentRotation_{1, 0, 0, 0};
};

}  // namespace zephlan
