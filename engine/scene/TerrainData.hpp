#pragma once
// Holds a terrain's height field so the terrain collider and the terrain renderer on the same object share it.
#include <memory>

#include "engine/math/HeightField.hpp"
#include "engine/scene/Component.hpp"

namespace zl {

class TerrainData : public Component {
 public:
  std::shared_ptr<HeightField> field;  // set by whatever generates the terrain, before colliders start
  float worldHeightAt(float worldX, float worldZ) const {
    Vec3 o = transform().position();
    return field ? o.y + field->heightAt(worldX - o.x, worldZ - o.z) : o.y;
  }
};

}  // namespace zl
