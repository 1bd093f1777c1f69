#pragma once
// The terrain's height field as a collider. It reads the TerrainData component on its own object;
// the field's local origin (its corner) sits at the object's position, heights add to the object's y.
// The shape is built once the TerrainData holds a field (it may be generated after this is enabled),
// and rebuilt when the TerrainData gets another field. Heights are read in place: call refresh()
// after changing them.
#include "engine/physics/Collider.hpp"

namespace zl {

class TerrainCollider : public Collider {
 public:
  static void reflect(TypeBuilder<TerrainCollider>& b) { reflectCollider(b); }
};

}  // namespace zl
