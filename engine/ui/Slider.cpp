/*
 * Turns pointer positions, normalized values and direct sets into one stored value. Presses and
 * drags go through valueAt into setValue, which clamps, compares, stores and then notifies. The
 * scene field is bound to the stored value itself, so onCreate clamps it afterwards without a
 * call.
 */
#include "engine/ui/Slider.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

float Slider::clampValue(float v) const {
  // The ends may come in either order, but std::clamp needs the lower one first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // Rounds before clamping so the result cannot leave the range: with a top end of 2.5, 2.6 rounds
  // to 3 and comes back as 2.5.
  if (wholeNumbers) v = std::nearbyint(v);  // the default rounding mode sends halves to even
  return std::clamp(v, lo, hi);
}

void Slider::setValue(float v) {
  if (std::isnan(v)) return;
  float nv = clampValue(v);
  // Compares after clamping, so dragging on past an end does not notify again.
  if (nv == value_) return;
  // Stored before the call, so a handler that reads value() gets the new one.
  value_ = nv;
  if (onValueChanged) onValueChanged.invoke(value_);
}

void Slider::setValueWithoutNotify(float v) {
  if (!std::isnan(v)) value_ = clampValue(v);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero below.
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

bool Slider::vertical() const { return direction == "BottomToTop" || direction == "TopToBottom"; }
bool Slider::reversed() const { return direction == "RightToLeft" || direction == "TopToBottom"; }

float Slider::valueAt(Vec2 p) const {
  const ScreenRect& r = rect();
  float len = vertical() ? r.height : r.width;
  float t = len > 0 ? ((vertical() ? p.y - r.y : p.x - r.x) / len) : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  // Example: RightToLeft, x 100, width 200, range 0 to 10; a pointer at 150 gives 0.25, flipped to
  // 0.75, so 7.5.
  if (reversed()) t = 1 - t;
  return minValue + (maxValue - minValue) * t;
}

void Slider::onCreate() { setValueWithoutNotify(value_); }

void Slider::onPointerDown(const PointerEvent& e) {
  if (interactable) setValue(valueAt(e.position));
}

void Slider::onPointerDrag(const PointerEvent& e) {
  if (interactable) setValue(valueAt(e.position));
}

void Slider::reflect(TypeBuilder<Slider>& b) {
  reflectWidget(b);
  b.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("value", &Slider::value_)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .field("direction", &Slider::direction)
      .field("backgroundColor", &Slider::backgroundColor)
      .field("fillColor", &Slider::fillColor)
      .field("handleColor", &Slider::handleColor)
      .field("onValueChanged", &Slider::onValueChanged);
  b.op("setValue", &Slider::setValue);
}

}  // namespace zl
