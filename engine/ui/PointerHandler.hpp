#pragma once
// Pointer events of a widget. Any component on a widget's object that also derives from PointerHandler
// receives them (sliders, toggles, buttons, EventTrigger, and the system's own components).
#include "engine/math/MathTypes.hpp"

namespace zl {

struct PointerEvent {
  Vec2 position{0, 0};       // pointer now, screen pixels from the bottom left
  Vec2 delta{0, 0};          // moved since the last frame
  Vec2 pressPosition{0, 0};  // where the button went down (down, drag, up and click)
  int button = 0;            // 0 left, 1 right, 2 middle
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void onPointerEnter(const PointerEvent&) {}  // the pointer came over this object or a child of it
  virtual void onPointerExit(const PointerEvent&) {}   // ... and left it
  virtual void onPointerDown(const PointerEvent&) {}   // pressed on it
  virtual void onPointerUp(const PointerEvent&) {}     // the press that began on it ended (wherever the pointer is)
  virtual void onPointerDrag(const PointerEvent&) {}   // moved while the press that began on it is held
  virtual void onPointerClick(const PointerEvent&) {}  // released over the same object it was pressed on
};

}  // namespace zl
