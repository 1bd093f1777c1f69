#pragma once
// Layout of a UI object inside its parent's rect (the canvas: the window), by anchors, like a
// rect transform: anchors pick a region of the parent (0-1), `size` is added to that region's size,
// and the pivot sits `position` pixels from the anchors' reference point. An object without a UiRect
// fills its parent's rect. Pixel values are in canvas units (see Canvas scaling).
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/ui/ScreenRect.hpp"

namespace zl {

class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};  // parent fractions, (0, 0) bottom left
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 position{0, 0};     // pivot offset from the anchors' reference point
  Vec2 size{100, 100};     // with equal anchors the size; stretched anchors add it to the region
  Vec2 pivot{0.5f, 0.5f};  // fraction of the own rect that `position` places

  const ScreenRect& rect() const {  // laid out this frame, screen pixels
    settleLayout();
    return rect_;
  }
  // The rect inside `parent` with `scale` pixels per canvas unit.
  ScreenRect compute(const ScreenRect& parent, float scale) const;

  static void reflect(TypeBuilder<UiRect>& b);

 private:
  friend class UiSystem;
  void settleLayout() const;  // makes this frame's layout if it is still owed (see UiSystem)
  ScreenRect rect_;
};

}  // namespace zl
