#pragma once
// Scene data for the layer collision matrix: pairs of layers whose colliders never meet (no contacts,
// no trigger calls), written "a-b". Applied while the component is active; the pairs collide again
// when it goes.
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class PhysicsLayerSettings : public Component {
 public:
  std::vector<std::string> ignoreCollisions;  // "13-8": layer 13 never meets layer 8

  void onEnable() override;
  void onDisable() override;
  static void reflect(TypeBuilder<PhysicsLayerSettings>& t);

  // "a-b" with both in 0-31; false for anything else.
  static bool parsePair(const std::string& text, int& a, int& b);

 private:
  std::vector<std::pair<int, int>> applied_;
};

}  // namespace zl
