/*
 * Turns the pointer state kept by the handlers into a colour, and a click into a call of the bound
 * operation.
 */
#include "engine/ui/Button.hpp"

namespace zl {

Color Button::currentColor() const {
  if (!interactable) return disabledColor;
  // Tested before hover because a held button is usually hovered too.
  if (pressed_) return pressedColor;
  if (hovered_) return highlightedColor;
  return normalColor;
}

void Button::click() {
  // Pointer clicks and the reflected operation both pass here, so a disabled or unbound button
  // ignores either.
  if (interactable && onClick) onClick.invoke();
}

void Button::reflect(TypeBuilder<Button>& b) {
  reflectWidget(b);
  b.field("interactable", &Button::interactable)
      .field("text", &Button::text)
      .field("fontSize", &Button::fontSize)
      .field("textColor", &Button::textColor)
      .field("normalColor", &Button::normalColor)
      .field("highlightedColor", &Button::highlightedColor)
      .field("pressedColor", &Button::pressedColor)
      .field("disabledColor", &Button::disabledColor)
      .field("cornerRadius", &Button::cornerRadius)
      .field("onClick", &Button::onClick);
  b.op("click", &Button::click);
}

}  // namespace zl
