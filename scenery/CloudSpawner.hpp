#pragma once
// Makes free clouds at the cloud base above its own place, at random intervals, while the glider is
// within the cloud spawn distance.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WindController;
class Cloud;

class CloudSpawner : public Component {
 public:
  TemplateRef cloudTemplate;
  float cloudHeight = 0;  // the cloud base, read once at start
  float timeToSpawn_Selected = 0;
  float timeToSpawn_Current = 0;
  float distance_FromMainPlayer = 0;

  // State, not scene data.
  ObjectRef mainMenu;
  Ref<WindController> windControllerScript;
  Ref<Cloud> cloudScript;
  ObjectRef mainPlayer;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<CloudSpawner>& t);

 private:
  void drawInterval();
};

}  // namespace zephlan
