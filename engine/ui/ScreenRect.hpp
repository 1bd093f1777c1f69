#pragma once
// A rectangle on the screen in pixels, origin at the window's bottom left, y up (as the Input service).
#include "engine/math/MathTypes.hpp"

namespace zl {

struct ScreenRect {
  float x = 0, y = 0;  // bottom-left corner
  float width = 0, height = 0;

  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  // Edges are inside on the low side and outside on the high side, so touching rects never both hit.
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool operator==(const ScreenRect&) const = default;
};

}  // namespace zl
