#pragma once
// A value in [minValue, maxValue] shown as a track with a fill and a handle; the pointer drags it.
// Setting a value outside the range stores the nearest end; a change calls `onValueChanged` with it.
#include <string>

#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/Widget.hpp"

namespace zl {

class Slider : public Widget, public PointerHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;              // values round to whole numbers (halves to even)
  bool interactable = true;               // the pointer can move it (code always can)
  std::string direction = "LeftToRight";  // or "RightToLeft", "BottomToTop", "TopToBottom"
  Color backgroundColor{0.2f, 0.2f, 0.2f, 0.8f};
  Color fillColor{0.3f, 0.6f, 1.0f, 1.0f};
  Color handleColor{1, 1, 1, 1};
  OpBinding onValueChanged;  // called with the new value (float) after every change

  float value() const { return value_; }
  void setValue(float v);               // clamps (NaN is ignored); calls onValueChanged if it changed
  void setValueWithoutNotify(float v);  // clamps, no call
  float normalizedValue() const;        // 0 at minValue .. 1 at maxValue (0 for an empty range)
  void setNormalizedValue(float t);
  bool vertical() const;
  bool reversed() const;
  float valueAt(Vec2 screenPoint) const;  // the value the pointer at this point selects

  void onCreate() override;  // clamps the scene's value into the range, silently
  void onPointerDown(const PointerEvent& e) override;
  void onPointerDrag(const PointerEvent& e) override;

  static void reflect(TypeBuilder<Slider>& b);

 private:
  float clampValue(float v) const;
  float value_ = 0;
};

}  // namespace zl
