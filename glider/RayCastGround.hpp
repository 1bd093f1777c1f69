#pragma once
// Casts a ray straight down each physics step and keeps the distance to the terrain below its object,
// and the terrain height one terrain hit earlier. Resets its own object's orientation to level.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class RayCastGround : public Component {
 public:
  float heightAboveGround = 0;  // m along the ray to the last terrain hit
  float terrainHeight = 0;      // world y of the previous terrain hit; 0 after a cast that hit nothing
  Vec3 hitPoint{0, 0, 0};       // world point of the last terrain hit
  LayerMask mask;

  void onFixedUpdate() override;
  void cast();  // one terrain ray (the physics step's work; tests call it directly)
  // World height of the terrain surface under `point`, looked for from `above` metres over it with
  // this ray's mask (trigger volumes are passed through); false where no terrain lies below that.
  // Finds the ground even when `point` itself has ended up under it.
  bool surfaceUnder(Vec3 point, float above, float& surfaceY);

  static void reflect(TypeBuilder<RayCastGround>& t);

 private:
  Vec3 rayOrigin_{0, 0, 0}, rayDirection_{0, -1, 0};
  bool hit_ = false;
  std::string terrainString = "Terrain";
};

}  // namespace zephlan
