#pragma once
// Tells whether its object has sunk below the terrain: no terrain lies under it within 1000 m.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class BelowGroundTest : public Component {
 public:
  bool isBellowTerrain = false;
  LayerMask mask;

  void onFixedUpdate() override;
  void cast();

  static void reflect(TypeBuilder<BelowGroundTest>& t);

 private:
  static constexpr float kReach = 1000.0f;
  Vec3 rayOrigin_{0, 0, 0}, rayDirection_{0, -1, 0};
  bool hit_ = false;
  std::string terrainString = "Terrain";
};

}  // namespace zephlan
