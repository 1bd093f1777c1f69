#pragma once
// The summary a pilot reads when the menu opens after a landing or crash: time, distance, heights, best
// climb, the barogram and the track over the valley map, beside the menu.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Text;
class UiPicture;
}  // namespace zl

namespace zephlan {

class MainMenuController;
class FlightRecorder;

class FlightSummary : public Component {
 public:
  Ref<MainMenuController> mainMenuControllerScript;  // found by tag "mainMenu" when not given
  Ref<FlightRecorder> flightRecorderScript;          // found on the object tagged "mainPlayer" when not given
  ObjectRef panel_Summary;
  Ref<Text> text_Summary;
  Ref<UiPicture> picture_Barogram;
  Ref<UiPicture> picture_Track;

  bool isShown = false;

  void onStart() override;
  void onUpdate() override;

  static void reflect(TypeBuilder<FlightSummary>& t);

 private:
  void fill();
  bool filled_ = false;
};

}  // namespace zephlan
