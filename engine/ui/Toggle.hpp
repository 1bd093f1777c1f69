#pragma once
// An on/off box with an optional label. Changing it, by the pointer or from code through setIsOn,
// calls `onValueChanged` once with the new state; setting the state it already has calls nothing.
#include <string>

#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/Widget.hpp"

namespace zl {

class Toggle : public Widget, public PointerHandler {
 public:
  bool interactable = true;
  std::string text;  // label right of the box
  float fontSize = 24;
  Color textColor{1, 1, 1, 1};
  Color boxColor{0.2f, 0.2f, 0.2f, 0.9f};
  Color checkColor{0.3f, 0.8f, 0.3f, 1};
  OpBinding onValueChanged;  // called with the new state (bool)

  bool isOn() const { return isOn_; }
  void setIsOn(bool on);  // calls onValueChanged when the state changes
  void setIsOnWithoutNotify(bool on);

  void onPointerClick(const PointerEvent& e) override;  // flips it

  static void reflect(TypeBuilder<Toggle>& b);

 private:
  bool isOn_ = false;
};

}  // namespace zl
