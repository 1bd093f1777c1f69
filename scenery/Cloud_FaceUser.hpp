#pragma once
// Turns its object (a cloud's visual) to face the glider while the glider is more than 100 m away.
// In runs whose frames are not drawn nothing looks at the turn while the run goes on, so it is put off:
// the last one is made when the world is read out (World::settle), exactly as it would have been made.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class Cloud_FaceUser : public Component {
 public:
  ObjectRef mainPlayer;  // found by tag while empty
  float distanceFromUser = 0;

  void onUpdate() override;
  void onSettle() override;
  void onDestroy() override { onSettle(); }  // a turn put off still counts if only this goes

  static void reflect(TypeBuilder<Cloud_FaceUser>& t);

 private:
  // The last turn put off: the direction to the glider and the parent's world rotation then.
  bool turnPending_ = false;
  Vec3 turnDirection_{0, 0, 1};
  Quat turnParentRotation_{1, 0, 0, 0};
};

}  // namespace zephlan
