#pragma once
// The summary a pilot reads when the menu opens after a landing or crash: time, distance, heights, best
// climb, the barogram and the track over the valley map, beside the menu.
#include <string>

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

  // A flight's figures in metric or imperial units, for this summary and the log book.
  static std::string heightText(float metres, bool metric);                                // "1840 m" / "6037 ft"
  static std::string distanceText(float metres, bool metric, int decimals);                // "12.34 km" / "7.67 mi"
  static std::string climbText(float metresPerSecond, bool metric, int imperialDecimals);  // m/s / ft/min

  static void reflect(TypeBuilder<FlightSummary>& t);

 private:
  void fill();
  bool filled_ = false;
};

}  // namespace zephlan
