#pragma once
// Turns its object (a cloud's visual) to face the glider while the glider is more than 100 m away.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class Cloud_FaceUser : public Component {
 public:
  ObjectRef mainPlayer;  // found by tag while empty
  float distanceFromUser = 0;

  void onUpdate() override;

  static void reflect(TypeBuilder<Cloud_FaceUser>& t);
};

}  // namespace zephlan
