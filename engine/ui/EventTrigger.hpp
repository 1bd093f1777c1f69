#pragma once
// Binds a widget object's pointer events to operations of components in the scene data, e.g. a held
// on-screen button: "pointerDown": ["Hub:InputManager.panLeft_ButtonDown"], "pointerUp": [...].
#include <vector>

#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace zl {

class EventTrigger : public Component, public PointerHandler {
 public:
  std::vector<OpBinding> pointerEnter, pointerExit, pointerDown, pointerUp, drag, click;

  void onPointerEnter(const PointerEvent&) override { fire(pointerEnter); }
  void onPointerExit(const PointerEvent&) override { fire(pointerExit); }
  void onPointerDown(const PointerEvent&) override { fire(pointerDown); }
  void onPointerUp(const PointerEvent&) override { fire(pointerUp); }
  void onPointerDrag(const PointerEvent&) override { fire(drag); }
  void onPointerClick(const PointerEvent&) override { fire(click); }

  static void reflect(TypeBuilder<EventTrigger>& b);

 private:
  static void fire(const std::vector<OpBinding>& ops);
};

}  // namespace zl
