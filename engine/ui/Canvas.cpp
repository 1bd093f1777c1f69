#include "engine/ui/Canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/World.hpp"
#include "engine/ui/UiSystem.hpp"

namespace zl {

float Canvas::scaleFor(Vec2 screen) const {
  if (!scaleWithScreenSize || screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 ||
      referenceResolution.y <= 0)
    return 1;
  // Blending in log space keeps a window twice as wide and half as tall at scale 1 for a match of 0.5.
  float lw = std::log2(screen.x / referenceResolution.x);
  float lh = std::log2(screen.y / referenceResolution.y);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(lw + (lh - lw) * m);
}

void Canvas::onEnable() {
  if (auto* ui = world().service<UiSystem>()) ui->addCanvas(this);
}

void Canvas::onDisable() {
  if (auto* ui = world().service<UiSystem>()) ui->removeCanvas(this);
}

void Canvas::reflect(TypeBuilder<Canvas>& b) {
  b.field("sortOrder", &Canvas::sortOrder)
      .field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

}  // namespace zl
