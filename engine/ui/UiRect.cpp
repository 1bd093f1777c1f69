/*
 * Computes a rect from its parent's rect and the anchors, and has UiSystem settle the layout
 * before a rect is read.
 */
#include "engine/ui/UiRect.hpp"

#include <algorithm>

#include "engine/scene/World.hpp"
#include "engine/ui/UiSystem.hpp"

namespace zl {

void UiRect::settleLayout() const {
  if (auto* ui = world().service<UiSystem>()) ui->settle();
}

ScreenRect UiRect::compute(const ScreenRect& parent, float scale) const {
  Vec2 pmin = parent.min(), psize = parent.size();
  Vec2 amin = pmin + anchorMin * psize;
  Vec2 amax = pmin + anchorMax * psize;
  // Example: anchors 0 and 1 across 800 pixels, size -20 and scale 2 give 760.
  Vec2 sz = (amax - amin) + size * scale;
  sz = {std::max(sz.x, 0.0f), std::max(sz.y, 0.0f)};
  Vec2 pivotAt = amin + (amax - amin) * pivot + position * scale;
  // Uses the size after its limit to zero, so an over-shrunk rect collapses onto its pivot.
  Vec2 lo = pivotAt - pivot * sz;
  return {lo.x, lo.y, sz.x, sz.y};
}

void UiRect::reflect(TypeBuilder<UiRect>& b) {
  b.field("anchorMin", &UiRect::anchorMin)
      .field("anchorMax", &UiRect::anchorMax)
      .field("position", &UiRect::position)
      .field("size", &UiRect::size)
      .field("pivot", &UiRect::pivot);
}

}  // namespace zl
