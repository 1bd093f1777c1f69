#pragma once
// Base of everything drawn on a canvas. The UI system lays it out each frame from its object's
// UiRect (or the parent's rect) and draws and hit-tests widgets under active canvases only.
#include <cstdint>

#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/ui/ScreenRect.hpp"

namespace zl {

class Widget : public Component {
 public:
  bool raycastTarget = true;  // hit by the pointer (and so hides it from the flight controls)

  const ScreenRect& rect() const {  // screen pixels, laid out this frame
    settleLayout();
    return rect_;
  }
  float scale() const {  // screen pixels per canvas unit
    settleLayout();
    return scale_;
  }
  float rotation() const;  // degrees counter-clockwise: the object's local z angle
  bool laidOut() const;    // under an active canvas at the last layout

  template <class T>
  static void reflectWidget(TypeBuilder<T>& b) {
    b.field("raycastTarget", static_cast<bool T::*>(&T::raycastTarget));
  }

 private:
  friend class UiSystem;
  void settleLayout() const;  // makes this frame's layout if it is still owed (see UiSystem)
  ScreenRect rect_;
  float scale_ = 1;
  uint64_t layoutStamp_ = 0;
};

}  // namespace zl
