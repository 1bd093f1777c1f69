/*
 * Each frame takes the reading of both brake sliders, then lowers whichever one no pointer holds.
 * The readings stay in the component's fields, and the sliders themselves carry the state from
 * frame to frame.
 */
#include "input/InputMobile.hpp"

#include "core/Zephlan.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Slider.hpp"
#include "input/SliderEventManager.hpp"

namespace zephlan {

namespace {
// The value handed on is the one read before this frame's spring-back.
void springBack(Slider* s, SliderEventManager* e, float value, float step) {
  if (!s) return;
  // A slider without an event manager counts as released.
  bool held = e && e->isSelcted;
  // With speed 2 and a 0.02 s frame the step is 0.04, so a slider let go at 1 falls for about 25
  // frames. The last step may ask for less than 0; the test on the reading then ends the fall.
  if (!held && value > 0) s->setValue(s->value() - step);
}
}  // namespace

void InputMobile::onUpdate() {
  Slider* l = slider_Left.get();
  Slider* r = slider_Right.get();
  // A missing slider leaves its last reading standing.
  if (l) sliderLeft_Value = l->value();
  if (r) sliderRight_Value = r->value();
  const float step = world().time.dt() * speed;
  springBack(l, sliderEventManager_Left.get(), sliderLeft_Value, step);
  springBack(r, sliderEventManager_Right.get(), sliderRight_Value, step);
}

void InputMobile::reflect(TypeBuilder<InputMobile>& t) {
  using M = InputMobile;
  t.field("slider_Left", &M::slider_Left)
      .field("slider_Right", &M::slider_Right)
      .field("sliderEventManager_Left", &M::sliderEventManager_Left)
      .field("sliderEventManager_Right", &M::sliderEventManager_Right)
      .field("slider_Left_Selected", &M::slider_Left_Selected)
      .field("slider_RightSelected", &M::slider_RightSelected)
      .field("sliderLeft_Value", &M::sliderLeft_Value)
      .field("sliderRight_Value", &M::sliderRight_Value)
      .field("speed", &M::speed);
  t.op("setSliderLeft_Selected", &M::setSliderLeft_Selected)
      .op("setSliderLeft_UnSelected", &M::setSliderLeft_UnSelected);
}

}  // namespace zephlan
