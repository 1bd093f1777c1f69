#pragma once
// A filled, optionally rounded rectangle behind other widgets.
#include "engine/ui/Widget.hpp"

namespace zl {

class Panel : public Widget {
 public:
  Color color{0.1f, 0.1f, 0.1f, 0.7f};
  float cornerRadius = 0;         // canvas units
  Color borderColor{0, 0, 0, 0};  // alpha 0: no border
  float borderWidth = 1;

  static void reflect(TypeBuilder<Panel>& b);
};

}  // namespace zl
