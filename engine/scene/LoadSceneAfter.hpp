#pragma once
// Loads a named scene a set time after its object starts: stands in for a scene that only passes on.
#include <string>

#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class LoadSceneAfter : public Component {
 public:
  std::string sceneName;  // the scene to load
  float delay = 0;        // seconds of frame time after start

  static void reflect(TypeBuilder<LoadSceneAfter>& b) {
    b.field("sceneName", &LoadSceneAfter::sceneName).field("delay", &LoadSceneAfter::delay);
  }
  void onUpdate() override;

 private:
  float waited_ = 0;
  bool requested_ = false;
};

void registerSceneTypes();  // the scene library's own components

}  // namespace zl
