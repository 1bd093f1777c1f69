#pragma once
// Tells whether a pointer (mouse or touch) is on its slider, so a held brake slider is not sprung back.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace zephlan {

class SliderEventManager : public Component, public PointerHandler {
 public:
  bool isSelcted = false;

  void onPointerEnter(const PointerEvent&) override { isSelcted = true; }
  void onPointerExit(const PointerEvent&) override { isSelcted = false; }
  // A press holds the slider and its release lets go, as a finger put down and lifted does: a mouse
  // released on the slider stays over it, and the brake would otherwise never spring back.
  void onPointerDown(const PointerEvent&) override { isSelcted = true; }
  void onPointerUp(const PointerEvent&) override { isSelcted = false; }

  static void reflect(TypeBuilder<SliderEventManager>& t) { t.field("isSelcted", &SliderEventManager::isSelcted); }
};

}  // namespace zephlan
