#pragma once
// A pressable rectangle with an optional centred label; a click (press and release over it) calls
// `onClick`. For held buttons bind the pointer-down and pointer-up events with an EventTrigger.
#include <string>

#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/Widget.hpp"

namespace zl {

class Button : public Widget, public PointerHandler {
 public:
  bool interactable = true;
  std::string text;
  float fontSize = 24;
  Color textColor{1, 1, 1, 1};
  Color normalColor{0.25f, 0.25f, 0.3f, 0.9f};
  Color highlightedColor{0.35f, 0.35f, 0.45f, 0.95f};  // pointer over it
  Color pressedColor{0.15f, 0.15f, 0.2f, 1};           // held
  Color disabledColor{0.25f, 0.25f, 0.25f, 0.5f};
  float cornerRadius = 4;
  OpBinding onClick;

  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  Color currentColor() const;  // by state: disabled, pressed, highlighted or normal
  void click();                // what a pointer click does (when interactable)

  void onPointerEnter(const PointerEvent&) override { hovered_ = true; }
  void onPointerExit(const PointerEvent&) override { hovered_ = false; }
  void onPointerDown(const PointerEvent&) override { pressed_ = true; }
  void onPointerUp(const PointerEvent&) override { pressed_ = false; }
  void onPointerClick(const PointerEvent&) override { click(); }
  void onDisable() override { hovered_ = pressed_ = false; }

  static void reflect(TypeBuilder<Button>& b);

 private:
  bool hovered_ = false, pressed_ = false;
};

}  // namespace zl
