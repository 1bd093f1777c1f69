/*
 * Lets a widget reach the world's UiSystem, so that an owed layout is made before its results are
 * read.
 */
#include "engine/ui/Widget.hpp"

#include "engine/scene/World.hpp"
#include "engine/ui/UiSystem.hpp"

namespace zl {

float Widget::rotation() const { return transform().localEulerAngles().z; }

bool Widget::laidOut() const {
  auto* ui = world().service<UiSystem>();
  // Settling can advance the stamp, so it has to come before the comparison.
  if (ui) ui->settle();
  return ui && layoutStamp_ == ui->layoutStamp();
}

void Widget::settleLayout() const {
  if (auto* ui = world().service<UiSystem>()) ui->settle();
}

}  // namespace zl
