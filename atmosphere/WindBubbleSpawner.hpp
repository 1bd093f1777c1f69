#pragma once
// Keeps itself a set height above the terrain inside the wind area and, every few frames, creates a
// wind holder at its place unless a wind bubble has been inside its trigger volume since the last try.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class RayCastGround;

class WindBubbleSpawner : public Component {
 public:
  TemplateRef windHolderTemplate;
  Ref<RayCastGround> rayCastGround_Script;
  float terrainHeight = 0;
  float hightOffSet = 0;  // metres above the terrain
  int framesToCount = 0;  // frames between two spawn attempts, at least 1
  int framesToCount_Current = 0;
  float framesToCount_TimeBetween = 0;
  bool isColliding = false;  // a wind bubble was inside the volume since the last attempt

  void onUpdate() override;
  void onTriggerStay(Collider& other) override;

  static void reflect(TypeBuilder<WindBubbleSpawner>& t);
};

}  // namespace zephlan
