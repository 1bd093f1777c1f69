#pragma once
// Root of a UI tree, filling the window; shown and hidden with its object's active flag. Canvases
// draw in `sortOrder` (higher on top; equal ones in creation order). A canvas below another canvas
// is an ordinary part of that tree.
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Canvas : public Component {
 public:
  int sortOrder = 0;
  // Scale with the window: canvas units match pixels at `referenceResolution` and grow or shrink
  // with the window, by width (0), height (1) or a log blend between them. Off: one unit, one pixel.
  bool scaleWithScreenSize = true;
  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;

  float scaleFor(Vec2 screen) const;  // screen pixels per canvas unit

  void onEnable() override;
  void onDisable() override;
  static void reflect(TypeBuilder<Canvas>& b);
};

}  // namespace zl
