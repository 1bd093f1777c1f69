/*
 * Runs the flight screen: other components write speed, lift, status and timers into public
 * fields, and each frame this code turns them into visible canvases, a compass angle and
 * instrument texts. At start it takes units, start pose and platform from the objects it finds,
 * then opens the main options panel. During flight it gathers frames into a window and rewrites
 * the texts when the window is full. Menu controls reach it through operations registered by name,
 * which flip the pause state, switch panels or change scene.
 */
#include "session/MainMenuController.hpp"

#include "atmosphere/WindController.hpp"
#include "core/GlobalVariables.hpp"
#include "core/MissingReferences.hpp"
#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Log.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Text.hpp"
#include "input/InputManager.hpp"
#include "session/FlightInstruments.hpp"

namespace zephlan {

namespace {
// An unset or dead reference is skipped, so callers can pass optional scene objects without
// checking them first.
void show(const ObjectRef& o, bool on) {
  if (Object* p = o.get()) p->setActive(on);
}
void setText(const Ref<Text>& t, std::string s) {
  if (Text* p = t.get()) p->text = std::move(s);
}
}  // namespace

// Lookups that fail leave the fields as the scene set them: without the shared object, for
// example, metricUnits keeps its scene value.
void MainMenuController::onStart() {
  warnMissingReferences();
  if (Object* gv = world().findWithTag("globalVariables")) {
    globalVariables = gv->ref();
    if (auto* s = gv->getComponent<GlobalVariables>()) {
      globalVariablesScript = s->ref<GlobalVariables>();
      // Copied once: a later change of the shared setting does not reach the texts through this
      // code.
      metricUnits = s->units_IsMetric;
    }
  }
  if (Object* holder = world().findWithTag("mainPlayerHolder")) {
    mainPlayerHolder = holder->ref();
    // A snapshot of the pose before the flight; moving the holder later does not change it.
    startingLocation = holder->transform().position();
    startingRotation = holder->transform().rotation();
  }
  if (auto* quality = world().service<QualitySettings>()) quality->targetFrameRate = targetFramerate;
  // Sets all four panels, so the menu starts on the main options whatever was left active in the
  // scene.
  openPanel_MainOptions();
  if (InputManager* im = inputManagerScript.get()) platform_IsMobile = im->platform_IsMobile;
}

// The scene must give every widget and object; a missing one is skipped, so say which once.
void MainMenuController::warnMissingReferences() const {
  // mainPlayer and mainPlayerHolder are left out because both are looked up by tag, the first as
  // late as the first camera toggle.
  MissingReferences need;
  need(bool(canvas_Menu), "canvas_Menu");
  need(bool(canvas_InFlightUI), "canvas_InFlightUI");
  need(bool(canvas_IntroInstructions), "canvas_IntroInstructions");
  need(bool(text_Altitude), "text_Altitude");
  need(bool(text_TotalLift), "text_TotalLift");
  need(bool(text_Speed), "text_Speed");
  need(bool(text_Wind), "text_Wind");
  need(bool(text_FPS), "text_FPS");
  need(bool(text_FlightStatus), "text_FlightStatus");
  need(bool(text_FlightDistance), "text_FlightDistance");
  need(bool(text_FlightTime), "text_FlightTime");
  need(bool(windControllerScript), "windControllerScript");
  need(bool(panel_MainOptions), "panel_MainOptions");
  need(bool(panel_WindSettings), "panel_WindSettings");
  need(bool(panel_ThermalSettings), "panel_ThermalSettings");
  need(bool(panel_GliderDesign), "panel_GliderDesign");
  need(bool(compass_Needle), "compass_Needle");
  need(bool(inputManagerScript), "inputManagerScript");
  need(bool(UI_MobileComponents), "UI_MobileComponents");
  need.warn("MainMenuController", *this);
}

// The canvases are chosen before keys and the menu timer are read, so a pause toggled at the end
// of this call shows on screen in the next frame.
void MainMenuController::onUpdate() {
  // Stays outside the branches so that needle and status colour also follow their values while
  // paused or in the intro.
  instrumentsStep();

  // Pause is tested first and so wins over the intro camera when both flags are set.
  if (isPaused) {
    show(canvas_Menu, true);
    show(canvas_InFlightUI, false);
    show(canvas_IntroInstructions, false);
  } else if (isIntroCamActive) {
    show(canvas_Menu, false);
    show(canvas_InFlightUI, false);
    show(canvas_IntroInstructions, true);
  } else {
    show(canvas_Menu, false);
    show(canvas_InFlightUI, true);
    show(canvas_IntroInstructions, false);
    show(UI_MobileComponents, platform_IsMobile);

    // Only flight frames count. A pause leaves a half-filled window as it is, and counting goes on
    // from there afterwards.
    framesToCount_TimeBetween += world().time.dt();
    framesToCount_Current += 1;
    counter_Speed += mainPlayer_Speed;
    // The count is already 1 at the first comparison, so framesToCount must be at least 1 for a
    // window to complete.
    if (framesToCount_Current == framesToCount) {
      // Mean of one speed sample per frame: samples 8, 9, 10 and 9 m/s sum to 36, and over 4
      // frames give 9 m/s, shown as 32 km/h.
      averageSpeed = counter_Speed / static_cast<float>(framesToCount_Current);
      counter_Speed = 0;
      // The glider rewrites altitudeMSL with its world height every frame, so this sum is the
      // altitude above sea level of this or the previous frame.
      altitudeMSL = altitudeMSL + terrainAltitude;
      // Needs the summed time before it is cleared below. For example, 125 frames in 2 s are 62.5,
      // which rounds to the even 62.
      frameRate = FlightInstruments::windowFrameRate(framesToCount, framesToCount_TimeBetween);
      // Must follow the three assignments above, since the texts are built from those fields.
      refreshInstruments();
      framesToCount_Current = 0;
      framesToCount_TimeBetween = 0;
    }
  }

  // Both keys and the menu timer are toggles, so Escape in the frame the timer fires cancels it out.
  if (Input* in = world().service<Input>()) {
    if (in->getKeyDown(Key::Escape)) isPaused = !isPaused;
    if (in->getKeyDown(Key::Y)) isSlewMode = !isSlewMode;
  }
  // The limit itself does not fire, only a value above it. Clearing the timer first makes one
  // expiry flip the pause state once, not again in every following frame.
  if (timeToActivateMenu_Current > timeToActivateMenu) {
    timeToActivateMenu_Current = 0;
    isPaused = !isPaused;
  }
}

// Cheap work for every frame, whereas the texts wait for a full window. The status colour can
// therefore change some frames before its wording does.
void MainMenuController::instrumentsStep() {
  if (Object* needle = compass_Needle.get()) {
    Vec3 e = needle->transform().localEulerAngles();
    // Only the z angle carries the heading; x and y are written back as read to keep the needle's
    // tilt.
    needle->transform().setLocalEulerAngles({e.x, e.y, mainPlayer_Direction});
  }
  if (Text* status = text_FlightStatus.get())
    status->color = FlightInstruments::statusColor(flight_Status, status->color);
}

void MainMenuController::refreshInstruments() {
  if (Text* lift = text_TotalLift.get()) lift->color = FlightInstruments::liftColor(liftOnGlider);
  // With no wind controller the text shows a wind of zero instead of keeping an old figure.
  float wind = windControllerScript ? windControllerScript->currentWindSpeed : 0.0f;
  setText(text_Altitude, FlightInstruments::altitudeText(altitudeMSL, metricUnits));
  setText(text_TotalLift, FlightInstruments::liftText(liftOnGlider));
  setText(text_Speed, FlightInstruments::speedText(averageSpeed, metricUnits));
  setText(text_Wind, FlightInstruments::windText(wind, metricUnits));
  setText(text_FlightDistance, FlightInstruments::distanceText(flight_Distance, metricUnits));
  setText(text_FlightStatus, flight_Status);
  setText(text_FlightTime, FlightInstruments::flightTimeText(flight_Time));
  setText(text_FPS, FlightInstruments::fpsText(frameRate));
}

// A toggle, so the same control opens the menu and resumes the flight.
void MainMenuController::pause() { isPaused = !isPaused; }

void MainMenuController::restart() { world().loadScene("LevelLoader"); }

void MainMenuController::open_MainMenu() { world().loadScene("MainMenu"); }

// Writes every panel on each call, so opening one closes the others; callers pass exactly one
// true. A new panel needs a parameter here and a false in the existing callers.
void MainMenuController::showPanels(bool mainOptions, bool wind, bool thermal, bool design) {
  show(panel_MainOptions, mainOptions);
  show(panel_WindSettings, wind);
  show(panel_ThermalSettings, thermal);
  show(panel_GliderDesign, design);
}

void MainMenuController::openPanel_MainOptions() { showPanels(true, false, false, false); }
void MainMenuController::openPanel_WindSettings() { showPanels(false, true, false, false); }
void MainMenuController::openPanel_ThermalSettings() { showPanels(false, false, true, false); }
void MainMenuController::openPanel_GliderDesigns() { showPanels(false, false, false, true); }

void MainMenuController::toggleCamera() {
  // The reference found is kept for later calls; the search by tag runs again only while it is
  // empty.
  if (!mainPlayer) {
    if (Object* p = world().findWithTag("mainPlayer")) mainPlayer = p->ref();
  }
  Object* player = mainPlayer.get();
  if (!player) {
    Log::warning("toggleCamera: no object tagged \"mainPlayer\"");
    return;
  }
  // The camera manager is called by its registered operation, so the hub needs no link to the cameras.
  for (auto& c : player->components()) {
    // Destroyed components can still be in the list and must not be called.
    if (c->isDestroyed()) continue;
    const TypeInfo* info = TypeRegistry::instance().typeOf(*c);
    // Compares the registered name exactly, so renaming that registration breaks the camera
    // control without a compile error.
    if (!info || info->name != "CameraManager") continue;
    // A match lacking this operation does not end the search. Returning after the first call keeps
    // one press from toggling twice.
    if (const OperationInfo* op = info->operation("toggleCameras")) {
      op->call(*c, {});
      return;
    }
  }
  Log::warning("toggleCamera: '" + player->name + "' has no CameraManager");
}

// Only records the choice; nothing is repainted here.
void MainMenuController::setPaintScheme(int paintScheme) { paintSelected = paintScheme; }

void MainMenuController::reflect(TypeBuilder<MainMenuController>& t) {
  using M = MainMenuController;
  // The strings are the names outside code knows these fields by, so renaming a member must leave
  // its string alone unless the data changes too. A new field stays unknown to the registry until
  // it is added here.
  t.field("isPaused", &M::isPaused)
      .field("isSlewMode", &M::isSlewMode)
      .field("platform_IsMobile", &M::platform_IsMobile)
      .field("isIntroCamActive", &M::isIntroCamActive)
      .field("canvas_Menu", &M::canvas_Menu)
      .field("canvas_InFlightUI", &M::canvas_InFlightUI)
      .field("canvas_IntroInstructions", &M::canvas_IntroInstructions)
      .field("mainPlayerHolder", &M::mainPlayerHolder)
      .field("mainPlayer", &M::mainPlayer)
      .field("paragliderTemplate", &M::paragliderTemplate)
      .field("startingLocation", &M::startingLocation)
      .field("timeToActivateMenu", &M::timeToActivateMenu)
      .field("timeToActivateMenu_Current", &M::timeToActivateMenu_Current)
      .field("targetFramerate", &M::targetFramerate)
      .field("text_Altitude", &M::text_Altitude)
      .field("text_TotalLift", &M::text_TotalLift)
      .field("text_Speed", &M::text_Speed)
      .field("text_Wind", &M::text_Wind)
      .field("text_FPS", &M::text_FPS)
      .field("text_FlightStatus", &M::text_FlightStatus)
      .field("text_FlightDistance", &M::text_FlightDistance)
      .field("text_FlightTime", &M::text_FlightTime)
      .field("windControllerScript", &M::windControllerScript)
      .field("mainPlayer_Speed", &M::mainPlayer_Speed)
      .field("mainPlayer_IsOnGround", &M::mainPlayer_IsOnGround)
      .field("panel_MainOptions", &M::panel_MainOptions)
      .field("panel_WindSettings", &M::panel_WindSettings)
      .field("panel_ThermalSettings", &M::panel_ThermalSettings)
      .field("panel_GliderDesign", &M::panel_GliderDesign)
      .field("framesToCount", &M::framesToCount)
      .field("framesToCount_Current", &M::framesToCount_Current)
      .field("framesToCount_TimeBetween", &M::framesToCount_TimeBetween)
      .field("frameRate", &M::frameRate)
      .field("terrainAltitude", &M::terrainAltitude)
      .field("altitudeMSL", &M::altitudeMSL)
      .field("metricUnits", &M::metricUnits)
      .field("liftOnGlider", &M::liftOnGlider)
      .field("flight_Status", &M::flight_Status)
      .field("flight_Distance", &M::flight_Distance)
      .field("flight_Time", &M::flight_Time)
      .field("counter_Speed", &M::counter_Speed)
      .field("averageSpeed", &M::averageSpeed)
      .field("compass_Needle", &M::compass_Needle)
      .field("mainPlayer_Direction", &M::mainPlayer_Direction)
      .field("paintSelected", &M::paintSelected)
      .field("inputManagerScript", &M::inputManagerScript)
      .field("UI_MobileComponents", &M::UI_MobileComponents);
  // Operations are found by these strings, in the way toggleCamera finds "toggleCameras".
  t.op("pause", &M::pause)
      .op("restart", &M::restart)
      .op("open_MainMenu", &M::open_MainMenu)
      .op("openPanel_MainOptions", &M::openPanel_MainOptions)
      .op("openPanel_WindSettings", &M::openPanel_WindSettings)
      .op("openPanel_ThermalSettings", &M::openPanel_ThermalSettings)
      .op("openPanel_GliderDesigns", &M::openPanel_GliderDesigns)
      .op("toggleCamera", &M::toggleCamera)
      .op("setPaintScheme", &M::setPaintScheme);
}

}  // namespace zephlan
