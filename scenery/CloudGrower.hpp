#pragma once
// The cloud of a thermal: hidden until its thermal bubble has risen above the cloud base, then shown
// at the cloud base over the column, growing, shrinking and removing itself.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class thermalBubble;

class CloudGrower : public Component {
 public:
  ObjectRef thermalBubble;  // the bubble this cloud belongs to
  float thermalWindSpeed = 0;
  float cloudBaseHeight = 0;
  float thermalBubbleHeight = 0;
  bool hasReachedHeight = false;
  float growTimeMultiplier = 0;
  float shrinkTimeMultiplier = 0;
  float growSizeMin = 0;
  float growSizeMax = 0;
  float growSize = 0;
  float growSizeCurrent = 0;
  bool hasGrown = false;
  ObjectRef cloud;  // the visual part, hidden until the bubble reaches the cloud base

  // State, not scene data.
  Ref<zephlan::thermalBubble> thermalBubbleScript;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<CloudGrower>& t);
};

}  // namespace zephlan
