#pragma once
// A coloured shape, optionally filled only in part (progress bars), turned by its object's local z
// angle about its pivot (compass needles). Scene type "Image"; the C++ name stays clear of the
// platform's pixel Image.
#include <string>

#include "engine/ui/Widget.hpp"

namespace zl {

class UiImage : public Widget {
 public:
  Color color{1, 1, 1, 1};
  std::string shape = "Rect";       // "Rect", "Ellipse", or "Needle" (a triangle pointing to the rect's top)
  std::string fillMethod = "None";  // "None" (whole), "Horizontal" or "Vertical"
  int fillOrigin = 0;               // 0 fills from the left or bottom, 1 from the right or top
  float fillAmount = 1;             // 0-1 of the rect drawn when filled; values outside are clamped when drawn

  float clampedFill() const;  // fillAmount limited to 0-1 (NaN gives 0)
  // The part of `rect()` to draw with the fill applied (the whole rect when not filled).
  ScreenRect filledRect() const;

  static void reflect(TypeBuilder<UiImage>& b);
};

}  // namespace zl
