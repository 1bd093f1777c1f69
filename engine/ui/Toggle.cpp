/*
 * Keeps an on/off state that clicks and the registered op both change through setIsOn, so both
 * notify alike; setIsOnWithoutNotify and the scene field skip the call.
 */
#include "engine/ui/Toggle.hpp"

namespace zl {

void Toggle::setIsOn(bool on) {
  // Also ends the recursion when a handler sets the same state again.
  if (on == isOn_) return;
  isOn_ = on;
  if (onValueChanged) onValueChanged.invoke(isOn_);
}

void Toggle::setIsOnWithoutNotify(bool on) { isOn_ = on; }

void Toggle::onPointerClick(const PointerEvent&) {
  if (interactable) setIsOn(!isOn_);
}

void Toggle::reflect(TypeBuilder<Toggle>& b) {
  reflectWidget(b);
  b.field("isOn", &Toggle::isOn_)
      .field("interactable", &Toggle::interactable)
      .field("text", &Toggle::text)
      .field("fontSize", &Toggle::fontSize)
      .field("textColor", &Toggle::textColor)
      .field("boxColor", &Toggle::boxColor)
      .field("checkColor", &Toggle::checkColor)
      .field("onValueChanged", &Toggle::onValueChanged);
  b.op("setIsOn", &Toggle::setIsOn);
}

}  // namespace zl
