/*
 * Works out which part of an image's laid-out rect to paint for a partial fill, and registers the
 * image's scene fields.
 */
#include "engine/ui/Image.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

// NaN is tested first because std::clamp would hand it straight back.
float Image::clampedFill() const { return std::isnan(fillAmount) ? 0.0f : std::clamp(fillAmount, 0.0f, 1.0f); }

ScreenRect Image::filledRect() const {
  ScreenRect r = rect();
  float f = clampedFill();
  if (fillMethod == "Horizontal") {
    float w = r.width * f;
    // Moves x while r.width is still the full width, which keeps the right edge fixed: x 10, width
    // 200 and fill 0.25 give w 50 and x 160.
    if (fillOrigin == 1) r.x += r.width - w;
    r.width = w;
  } else if (fillMethod == "Vertical") {
    float h = r.height * f;
    if (fillOrigin == 1) r.y += r.height - h;
    r.height = h;
  }
  return r;
}

void Image::reflect(TypeBuilder<Image>& b) {
  reflectWidget(b);
  b.field("color", &Image::color)
      .field("shape", &Image::shape)
      .field("fillMethod", &Image::fillMethod)
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillAmount", &Image::fillAmount);
}

}  // namespace zl
