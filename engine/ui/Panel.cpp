/*
 * Registers the panel's fill and border fields, after the shared widget setup in reflectWidget.
 */
#include "engine/ui/Panel.hpp"

namespace zl {

void Panel::reflect(TypeBuilder<Panel>& b) {
  reflectWidget(b);
  b.field("color", &Panel::color)
      .field("cornerRadius", &Panel::cornerRadius)
      .field("borderColor", &Panel::borderColor)
      .field("borderWidth", &Panel::borderWidth);
}

}  // namespace zl
