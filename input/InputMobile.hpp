#pragma once
// Reads the two on-screen brake sliders and lets a released slider fall back to the bottom of its range.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Slider;
}  // namespace zl

namespace zephlan {

class SliderEventManager;

class InputMobile : public Component {
 public:
  Ref<Slider> slider_Left;
  Ref<Slider> slider_Right;
  Ref<SliderEventManager> sliderEventManager_Left;
  Ref<SliderEventManager> sliderEventManager_Right;
  bool slider_Left_Selected = false;  // set by the two operations below; nothing reads it
  bool slider_RightSelected = false;  // declared only
  float sliderLeft_Value = 0;
  float sliderRight_Value = 0;
  float speed = 0;  // spring-back, value units per second; 0 keeps a released slider where it is

  void onUpdate() override;

  void setSliderLeft_Selected() { slider_Left_Selected = true; }
  void setSliderLeft_UnSelected() { slider_Left_Selected = false; }

  static void reflect(TypeBuilder<InputMobile>& t);
};

}  // namespace zephlan
