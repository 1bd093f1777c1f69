#pragma once
// Session hub of the flight scene (object tagged "mainMenu"): pause, slew and intro state, the values
// the glider reports, the frame window with its frame rate and mean speed, the canvases and menu
// panels, the automatic menu after touch-down, and the instrument texts.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Template.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Text;
}  // namespace zl

namespace zephlan {

class WindController;
class InputManager;
class GlobalVariables;

class MainMenuController : public Component {
 public:
  bool isPaused = false;           // menu open; the glider stands still while set
  bool isSlewMode = false;         // free camera flies, glider stands still
  bool platform_IsMobile = false;  // copied from the control input at start
  bool isIntroCamActive = false;   // written each frame by the camera manager
  ObjectRef canvas_Menu;
  ObjectRef canvas_InFlightUI;
  ObjectRef canvas_IntroInstructions;
  ObjectRef mainPlayerHolder;            // found by tag "mainPlayerHolder" at start
  ObjectRef mainPlayer;                  // the glider; found by tag on the first camera toggle if not given
  TemplateRef paragliderTemplate;        // inert
  Vec3 startingLocation{0, 0, 0};        // holder's world position at start
  Quat startingRotation{1, 0, 0, 0};     // holder's world rotation at start (not registered: no Quat field kind)
  float timeToActivateMenu = 0;          // ground seconds before the menu opens by itself
  float timeToActivateMenu_Current = 0;  // advanced by the glider while on the ground and not paused
  int targetFramerate = 0;               // frame rate asked of the engine at start
  Ref<Text> text_Altitude;
  Ref<Text> text_TotalLift;
  Ref<Text> text_Speed;
  Ref<Text> text_Wind;
  Ref<Text> text_FPS;
  Ref<Text> text_FlightStatus;
  Ref<Text> text_FlightDistance;
  Ref<Text> text_FlightTime;
  Ref<WindController> windControllerScript;
  float mainPlayer_Speed = 0;  // m/s, written each frame by the glider
  bool mainPlayer_IsOnGround = false;
  ObjectRef panel_MainOptions;
  ObjectRef panel_WindSettings;
  ObjectRef panel_ThermalSettings;
  ObjectRef panel_GliderDesign;
  int framesToCount = 0;  // refresh window length in frames
  int framesToCount_Current = 0;
  float framesToCount_TimeBetween = 0;
  float frameRate = 0;        // whole frames per second of the last window
  float terrainAltitude = 0;  // metres added to the world height for the altitude shown
  float altitudeMSL = 0;      // glider's world height, written each frame by the glider
  bool metricUnits = false;
  float liftOnGlider = 0;     // m/s, positive upward
  std::string flight_Status;  // "Flying", "Landed!" or "Crashed! ..."
  float flight_Distance = 0;  // m from the start point
  float flight_Time = 0;      // s
  float counter_Speed = 0;
  float averageSpeed = 0;
  ObjectRef compass_Needle;
  float mainPlayer_Direction = 0;  // heading, degrees [0, 360)
  int paintSelected = 0;
  Ref<InputManager> inputManagerScript;
  ObjectRef UI_MobileComponents;

  void onStart() override;
  void onUpdate() override;

  // Bound to the menu's controls.
  void pause();
  void restart();
  void open_MainMenu();
  void openPanel_MainOptions();
  void openPanel_WindSettings();
  void openPanel_ThermalSettings();
  void openPanel_GliderDesigns();
  void toggleCamera();
  void setPaintScheme(int paintScheme);

  static void reflect(TypeBuilder<MainMenuController>& t);

 private:
  void warnMissingReferences() const;
  void instrumentsStep();
  void refreshInstruments();
  void showPanels(bool mainOptions, bool wind, bool thermal, bool design);

  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;
};

}  // namespace zephlan
