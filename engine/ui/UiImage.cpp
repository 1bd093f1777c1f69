/*
 * Limits a shape's fill amount and cuts its laid-out rect down to the filled part, measured from
 * either end.
 */
#include "engine/ui/UiImage.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

float UiImage::clampedFill() const { return std::isnan(fillAmount) ? 0.0f : std::clamp(fillAmount, 0.0f, 1.0f); }

ScreenRect UiImage::filledRect() const {
  ScreenRect r = rect();
  float f = clampedFill();
  // Any other method name, "None" included, leaves the rect whole whatever the fill amount.
  if (fillMethod == "Horizontal") {
    float w = r.width * f;
    if (fillOrigin == 1) r.x += r.width - w;
    r.width = w;
  } else if (fillMethod == "Vertical") {
    float h = r.height * f;
    // Keeps the top edge fixed: y 20, height 80 and fill 0.75 give h 60 and y 40.
    if (fillOrigin == 1) r.y += r.height - h;
    r.height = h;
  }
  return r;
}

void UiImage::reflect(TypeBuilder<UiImage>& b) {
  reflectWidget(b);
  b.field("color", &UiImage::color)
      .field("shape", &UiImage::shape)
      .field("fillMethod", &UiImage::fillMethod)
      .field("fillOrigin", &UiImage::fillOrigin)
      .field("fillAmount", &UiImage::fillAmount);
}

}  // namespace zl
