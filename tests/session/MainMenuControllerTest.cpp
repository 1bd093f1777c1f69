/*
 * Drives MainMenuController frame by frame through a small world and checks the pause state, the
 * frame counting window, the labels, canvases, panels and the scene buttons. Most tests build a
 * HubScene, set public fields on the hub, run frames with a chosen time step and read back what
 * the hub wrote. The last two tests load the hub from JSON and work it through button clicks,
 * which also checks the references and operation names. The decimal separator and the paths are
 * global, so the tests that change them reset them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "atmosphere/AtmosphereTypes.hpp"
#include "atmosphere/WindController.hpp"
#include "core/CoreTypes.hpp"
#include "core/GlobalVariables.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/math/NumberText.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Ui.hpp"
#include "input/InputComponentTypes.hpp"
#include "input/InputManager.hpp"
#include "session/FlightInstruments.hpp"
#include "session/MainMenuController.hpp"
#include "session/SessionTypes.hpp"

namespace fs = std::filesystem;
using namespace zephlan;

namespace {

// Stands in for the glider's ground step: advances the hub's menu timer while on the ground and not paused.
class GroundTimer : public Component {
 public:
  // Must be set before onGround becomes true; until then the condition in onUpdate stops early and
  // does not touch it.
  MainMenuController* hub = nullptr;
  bool onGround = false;
  void onUpdate() override {
    if (onGround && !hub->isPaused) hub->timeToActivateMenu_Current += world().time.dt();
  }
};

// Stands in for the camera manager: counts the view switches.
class CameraManager : public Component {
 public:
  int toggles = 0;
  void toggleCameras() { ++toggles; }
  static void reflect(TypeBuilder<CameraManager>& t) { t.op("toggleCameras", &CameraManager::toggleCameras); }
};

// Runs again for each HubScene and for the scene data tests, so registering the same types
// repeatedly in one process has to be harmless.
void registerAll() {
  Log::setQuiet(true);
  registerUiTypes();
  registerCoreTypes();
  registerAtmosphereTypes();
  registerInputComponentTypes();
  registerSessionTypes();
  // The name must stay the same as in the scene JSON below, where components ask for the type
  // "CameraManager".
  TypeRegistry::instance().add<CameraManager>("CameraManager");
}

// The flight scene's hub with its canvases, panels, labels and needle, built in code.
struct HubScene {
  World world;
  Input input;
  // These are plain pointers to things created through world; this struct deletes none of them.
  Object* hubObject;
  MainMenuController* hub;
  WindController* weather;
  InputManager* controls;
  Object *menu, *inFlight, *intro, *mobile, *needle;
  Object *mainOptions, *windPanel, *thermalPanel, *designPanel;
  Text *alt, *lift, *speed, *wind, *fps, *status, *distance, *time;

  Object* child(const char* name) { return world.createObject(name); }
  Text* label(const char* name) { return world.createObject(name)->addComponent<Text>(); }

  HubScene() {
    registerAll();
    // The world keeps a pointer to this struct's own input, so key changes made in frame() are
    // what the components see.
    world.setService<Input>(&input);
    hubObject = world.createObject("Hub");
    hubObject->setTag("mainMenu");
    weather = hubObject->addComponent<WindController>();
    controls = hubObject->addComponent<InputManager>();
    hub = hubObject->addComponent<MainMenuController>();
    menu = child("MenuCanvas");
    inFlight = child("InFlightCanvas");
    intro = child("IntroCanvas");
    mobile = child("MobileControls");
    needle = child("Needle");
    mainOptions = child("MainOptions");
    windPanel = child("WindPanel");
    thermalPanel = child("ThermalPanel");
    designPanel = child("DesignPanel");
    alt = label("Alt");
    lift = label("Lift");
    speed = label("Speed");
    wind = label("Wind");
    fps = label("FPS");
    status = label("Status");
    distance = label("Distance");
    time = label("Time");
    hub->canvas_Menu = menu->ref();
    hub->canvas_InFlightUI = inFlight->ref();
    hub->canvas_IntroInstructions = intro->ref();
    hub->UI_MobileComponents = mobile->ref();
    hub->compass_Needle = needle->ref();
    hub->panel_MainOptions = mainOptions->ref();
    hub->panel_WindSettings = windPanel->ref();
    hub->panel_ThermalSettings = thermalPanel->ref();
    hub->panel_GliderDesign = designPanel->ref();
    hub->text_Altitude = alt->ref<Text>();
    hub->text_TotalLift = lift->ref<Text>();
    hub->text_Speed = speed->ref<Text>();
    hub->text_Wind = wind->ref<Text>();
    hub->text_FPS = fps->ref<Text>();
    hub->text_FlightStatus = status->ref<Text>();
    hub->text_FlightDistance = distance->ref<Text>();
    hub->text_FlightTime = time->ref<Text>();
    hub->windControllerScript = weather->ref<WindController>();
    hub->inputManagerScript = controls->ref<InputManager>();
    // A window of 30 frames at the default 1/60 s lasts half a second, which gives the frame rate
    // of 60 the tests expect.
    hub->framesToCount = 30;
    // Longer than most tests run, and the count moves only if a GroundTimer or the test itself
    // changes it.
    hub->timeToActivateMenu = 3;
  }

  // One frame; `keys` went down in it.
  void frame(double dt = 1.0 / 60, std::initializer_list<Key> keys = {}) {
    // Starts a new input frame before the keys are set, so that they count as having gone down in
    // this one.
    input.beginFrame();
    for (Key k : keys) input.setKey(k, true);
    world.frame(dt);
    // Released only after the world has run. The next frame() with the same key is then a fresh
    // press.
    for (Key k : keys) input.setKey(k, false);
  }
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
};

TEST(MainMenuController, WindowGivesFrameRateAndMeanSpeed) {
  HubScene s;
  s.hub->mainPlayer_Speed = 10;
  s.frames(29);
  // One frame short of the window, so a refresh that came too early would show here.
  EXPECT_EQ(s.hub->framesToCount_Current, 29);
  EXPECT_EQ(s.fps->text, "");    // nothing written before the first complete window
  s.hub->mainPlayer_Speed = 40;  // the last frame of the window
  s.frame();
  EXPECT_EQ(s.hub->frameRate, 60);
  // (290 + 40) / 30 = 11. The mean takes in the last frame's speed before it is worked out;
  // leaving that frame out would give 10.
  EXPECT_FLOAT_EQ(s.hub->averageSpeed, (29 * 10 + 40) / 30.0f);
  EXPECT_EQ(s.fps->text, "FPS: 60");
  // The count, the time and the speed sum start again together, or the next window would mix in
  // old frames.
  EXPECT_EQ(s.hub->framesToCount_Current, 0);
  EXPECT_FLOAT_EQ(s.hub->framesToCount_TimeBetween, 0);
  EXPECT_FLOAT_EQ(s.hub->counter_Speed, 0);
}

TEST(MainMenuController, WindowLengths) {
  struct {
    int framesToCount;
    double dt;
    int frames;
    float frameRate;  // after `frames` frames
    int refreshes;
  } cases[] = {
      {1, 0.25, 3, 4, 3},                       // every frame refreshes
      {2, 0.25, 4, 4, 2},                       // 2 frames in 0.5 s
      {4, 0.125, 4, 8, 1},  {3, 1.0, 3, 3, 1},  // frame time capped at 1/3 s: 3 frames in 1 s
      {0, 0.25, 10, 0, 0},                      // never equals 0: no refresh
      {-1, 0.25, 10, 0, 0},
  };
  for (auto& c : cases) {
    HubScene s;
    s.hub->framesToCount = c.framesToCount;
    s.hub->altitudeMSL = 0;
    // A refresh adds the terrain altitude to altitudeMSL, so starting from 0 with 1 per refresh
    // turns it into a counter.
    s.hub->terrainAltitude = 1;  // one added per refresh: counts them
    for (int i = 0; i < c.frames; ++i) {
      s.hub->mainPlayer_Speed = static_cast<float>(i);
      s.frame(c.dt);
    }
    EXPECT_EQ(s.hub->frameRate, c.frameRate) << c.framesToCount;
    EXPECT_FLOAT_EQ(s.hub->altitudeMSL, static_cast<float>(c.refreshes)) << c.framesToCount;
    if (c.framesToCount == 1) {
      // With a window of one frame the mean is just the latest speed: three frames at 0, 1 and 2
      // leave 2.
      EXPECT_FLOAT_EQ(s.hub->averageSpeed, c.frames - 1.0f);
    }
  }
}

TEST(MainMenuController, RefreshWritesEveryInstrument) {
  struct {
    bool metric;
    const char *alt, *lift, *speed, *wind, *distance;
  } cases[] = {
      {true, "Alt: 100 m", "Vero: -1.3 m/s", "Speed: 36 km/h", "Wind: 18.0 km/h", "1.50 km"},
      {false, "Alt: 329 ft", "Vero: -1.3 m/s", "Speed: 22 mph", "Wind: 11.2 mph", "0.93 miles"},
  };
  for (auto& c : cases) {
    HubScene s;
    // A window of one frame makes the single frame below refresh all the labels.
    s.hub->framesToCount = 1;
    s.hub->metricUnits = c.metric;
    s.hub->terrainAltitude = 100;
    // The refresh adds the terrain altitude, so the label shows 100 + 0.4 = 100.4: 100 m or 329
    // ft.
    s.hub->altitudeMSL = 0.4f;
    s.hub->liftOnGlider = -1.26f;
    s.hub->mainPlayer_Speed = 10;
    // The wind label takes its value from the weather component and not from a field of the hub: 5
    // m/s is 18.0 km/h.
    s.weather->currentWindSpeed = 5;
    s.hub->flight_Distance = 1500;
    s.hub->flight_Time = 125.4f;
    s.hub->flight_Status = "Crashed! Too hard a landing!";
    s.frame(0.25);
    EXPECT_EQ(s.alt->text, c.alt);
    EXPECT_EQ(s.lift->text, c.lift);
    EXPECT_EQ(s.lift->color, FlightInstruments::kRed);
    EXPECT_EQ(s.speed->text, c.speed);
    EXPECT_EQ(s.wind->text, c.wind);
    EXPECT_EQ(s.distance->text, c.distance);
    EXPECT_EQ(s.time->text, "00:02:05");
    // One frame in 0.25 s.
    EXPECT_EQ(s.fps->text, "FPS: 4");
    EXPECT_EQ(s.status->text, "Crashed! Too hard a landing!");
    EXPECT_EQ(s.status->color, FlightInstruments::kRed);
  }
}

TEST(MainMenuController, CommaLocaleInTheLabels) {
  HubScene s;
  s.hub->framesToCount = 1;
  s.hub->metricUnits = true;
  s.hub->liftOnGlider = 1.5f;
  NumberFormat::setDecimalSeparator(",");
  s.frame();
  // Put back before the checks, which is fine because the label text was already written during
  // the frame.
  NumberFormat::setDecimalSeparator(".");
  EXPECT_EQ(s.lift->text, "Vero: 1,5 m/s");
  EXPECT_EQ(s.lift->color, FlightInstruments::kGreen);
}

TEST(MainMenuController, StatusColourAndNeedleEveryFrameEvenPaused) {
  HubScene s;
  // Paused, so the window stands still and whatever changes below was done outside the refresh.
  s.hub->isPaused = true;
  // Tilted on x and y beforehand, to show that the hub turns the needle about z and keeps the
  // other two angles.
  s.needle->transform().setLocalEulerAngles({10, 20, 0});
  s.hub->mainPlayer_Direction = 270;
  s.hub->flight_Status = "Landed!";
  s.frame();
  EXPECT_EQ(s.status->color, FlightInstruments::kGreen);
  Vec3 e = s.needle->transform().localEulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 270, 1e-3);
  s.hub->flight_Status = "Flying";
  s.frame();
  EXPECT_EQ(s.status->color, FlightInstruments::kYellow);
  // An unknown status keeps the yellow from the frame before, so the colour depends on earlier
  // frames as well as on the text.
  s.hub->flight_Status = "Something else";
  s.frame();
  EXPECT_EQ(s.status->color, FlightInstruments::kYellow);
  EXPECT_EQ(s.status->text, "");  // texts only at refreshes, and none ran while paused
}

TEST(MainMenuController, CanvasesByStateAndTheHeldWindow) {
  HubScene s;
  // The mobile controls follow this flag; the start test below checks that they are hidden without
  // it.
  s.controls->platform_IsMobile = true;
  s.frames(10);
  EXPECT_TRUE(s.inFlight->activeSelf());
  EXPECT_FALSE(s.menu->activeSelf());
  EXPECT_FALSE(s.intro->activeSelf());
  EXPECT_TRUE(s.mobile->activeSelf());
  EXPECT_EQ(s.hub->framesToCount_Current, 10);

  s.frame(1.0 / 60, {Key::Escape});  // counted, then paused
  EXPECT_TRUE(s.hub->isPaused);
  EXPECT_EQ(s.hub->framesToCount_Current, 11);
  // More than a whole window's worth of frames, so a count that went on during the pause could not
  // still be 11.
  s.frames(50);
  EXPECT_TRUE(s.menu->activeSelf());
  EXPECT_FALSE(s.inFlight->activeSelf());
  EXPECT_FALSE(s.intro->activeSelf());
  EXPECT_EQ(s.hub->framesToCount_Current, 11);  // held while the menu is open

  // pause() is a toggle: called while the menu is open, it closes it.
  s.hub->pause();
  // 11 held frames and 18 new ones make 29, one short of a refresh.
  s.frames(18);
  EXPECT_EQ(s.hub->framesToCount_Current, 29);
  EXPECT_EQ(s.fps->text, "");
  s.frame();
  EXPECT_EQ(s.hub->framesToCount_Current, 0);
  // The window's time was held along with its count. Had the 50 paused frames added their time, 30
  // frames over 80/60 s would give about 22.
  EXPECT_EQ(s.fps->text, "FPS: 60");
}

TEST(MainMenuController, EscapeDuringTheIntro) {
  HubScene s;
  // Stays set through the whole test, so closing the menu leads back to the intro canvas and not
  // to the flight one.
  s.hub->isIntroCamActive = true;
  s.frame();
  EXPECT_TRUE(s.intro->activeSelf());
  EXPECT_FALSE(s.inFlight->activeSelf());
  EXPECT_FALSE(s.menu->activeSelf());
  // Frames during the intro are not counted towards the window.
  EXPECT_EQ(s.hub->framesToCount_Current, 0);
  s.frame(1.0 / 60, {Key::Escape});
  // One more frame after the key, so the canvases are checked once the hub has run with the new
  // state.
  s.frame();
  EXPECT_TRUE(s.menu->activeSelf());
  EXPECT_FALSE(s.intro->activeSelf());
  s.frame(1.0 / 60, {Key::Escape});
  s.frame();
  EXPECT_TRUE(s.intro->activeSelf());
  EXPECT_FALSE(s.menu->activeSelf());
}

TEST(MainMenuController, KeysToggleOnlyWhenTheyGoDown) {
  HubScene s;
  s.frame(1.0 / 60, {Key::Y});
  EXPECT_TRUE(s.hub->isSlewMode);
  // Written out by hand because frame() would release the key, and this case needs it held across
  // two frames. The press turns slew mode off; if holding counted as a second press, it would be
  // on again.
  s.input.beginFrame();
  s.input.setKey(Key::Y, true);
  s.world.frame(1.0 / 60);
  s.input.beginFrame();  // still held: no new toggle
  s.world.frame(1.0 / 60);
  EXPECT_FALSE(s.hub->isSlewMode);
  EXPECT_FALSE(s.hub->isPaused);
}

TEST(MainMenuController, MenuOpensAfterTheGroundTime) {
  HubScene s;
  // Created after the hub, so its update comes later in the frame and the hub sees each addition
  // one frame late.
  auto* glider = s.world.createObject("Glider")->addComponent<GroundTimer>();
  glider->hub = s.hub;
  s.hub->timeToActivateMenu = 1;
  // In the air the timer does not count, however long the flight lasts.
  s.frames(10, 0.25);
  EXPECT_FALSE(s.hub->isPaused);
  glider->onGround = true;
  // The glider has counted 5 * 0.25 = 1.25 s by now, but the hub last looked before the fifth
  // addition.
  s.frames(5, 0.25);  // 1 s counted by the hub's last look: not yet (strictly greater)
  EXPECT_FALSE(s.hub->isPaused);
  // The glider runs after the hub here, so the hub sees 1.25 s one frame later.
  s.frame(0.25);
  EXPECT_TRUE(s.hub->isPaused);
  // The hub clears the count as it opens the menu, and the glider, running after it, finds the hub
  // paused and adds nothing.
  EXPECT_FLOAT_EQ(s.hub->timeToActivateMenu_Current, 0);
  s.frames(20, 0.25);  // the count stands while the menu is open
  EXPECT_FLOAT_EQ(s.hub->timeToActivateMenu_Current, 0);
  EXPECT_TRUE(s.menu->activeSelf());

  s.frame(0.25, {Key::Escape});  // closed while still on the ground: opens again after the same time
  EXPECT_FALSE(s.hub->isPaused);
  // The Escape frame left 0.25 on the count. These four bring it to 1.25, of which the hub has
  // seen 1.0, so the next frame opens the menu.
  s.frames(4, 0.25);  // with the Escape frame, 1 s on the ground
  EXPECT_FALSE(s.hub->isPaused);
  s.frame(0.25);
  EXPECT_TRUE(s.hub->isPaused);
}

TEST(MainMenuController, EscapeInTheFrameTheTimerFiresCancels) {
  HubScene s;
  s.hub->timeToActivateMenu = 1;
  // Already over the limit of 1, so the timer fires in the very next frame without a glider.
  s.hub->timeToActivateMenu_Current = 1.5f;
  s.frame(1.0 / 60, {Key::Escape});
  // The timer opens the menu and Escape toggles it in the same frame, so the two cancel out. The
  // cleared count below shows that the timer did fire.
  EXPECT_FALSE(s.hub->isPaused);
  EXPECT_FLOAT_EQ(s.hub->timeToActivateMenu_Current, 0);
}

TEST(MainMenuController, StartTakesUnitsHolderAndPlatform) {
  // The process id keeps test runs side by side out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("zl_hub_" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  // Comes before any component is made, so that saved settings go to and come from the temporary
  // folder.
  Paths::setPersistentDataPath((dir / "data").string());
  {
    // The inner block destroys the scene and its components before the path is reset and the
    // folder removed.
    HubScene s;
    Object* gvObject = s.world.createObject("GlobalVariables");
    gvObject->setTag("globalVariables");
    auto* gv = gvObject->addComponent<GlobalVariables>();
    gv->settings_Units = "units=metric";
    // Called by hand so the units text has been taken in before the first frame, in which the hub
    // starts and reads it.
    gv->onUpdate();
    Object* holder = s.world.createObject("Holder");
    holder->setTag("mainPlayerHolder");
    holder->transform().setPosition({1, 2, 3});
    holder->transform().setEulerAngles({0, 90, 0});
    s.controls->platform_IsMobile = false;
    // Left open on purpose: the start has to go back to the main options whatever the scene had
    // showing.
    s.windPanel->setActive(true);
    s.frame();
    EXPECT_TRUE(s.hub->metricUnits);
    EXPECT_EQ(s.hub->mainPlayerHolder.get(), holder);
    EXPECT_EQ(s.hub->startingLocation, Vec3(1, 2, 3));
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(s.hub->startingRotation, holder->transform().rotation())), 1, 1e-6);
    EXPECT_TRUE(s.mainOptions->activeSelf());
    EXPECT_FALSE(s.windPanel->activeSelf());
    EXPECT_FALSE(s.mobile->activeSelf());
    gv->settings_Units = "units=imperial";  // a change after the start does not reach this flight
    s.frames(2);
    EXPECT_TRUE(s.hub->metricUnits);
  }
  {
    HubScene s;  // no shared state: the scene's value stays
    s.hub->metricUnits = true;
    s.frame();
    EXPECT_TRUE(s.hub->metricUnits);
  }
  // Reset for later tests in the same process, which would otherwise point at a folder that is
  // about to be deleted.
  Paths::setPersistentDataPath("");
  fs::remove_all(dir);
}

TEST(MainMenuController, AsksTheEngineForItsFrameRate) {
  HubScene s;
  QualitySettings quality;
  s.world.setService<QualitySettings>(&quality);
  // The hub hands this number to the QualitySettings service, which must be in place before the
  // first frame.
  s.hub->targetFramerate = 30;
  s.frame();
  EXPECT_EQ(quality.targetFrameRate, 30);
}

TEST(MainMenuController, PanelsShowOneAtATime) {
  HubScene s;
  s.frame();
  struct {
    // A pointer to the member function lets one loop run all four operations. A row starts from
    // the panel the row before left open, so closing the old panel is tested too.
    void (MainMenuController::*op)();
    bool main, wind, thermal, design;
  } cases[] = {
      {&MainMenuController::openPanel_WindSettings, false, true, false, false},
      {&MainMenuController::openPanel_ThermalSettings, false, false, true, false},
      {&MainMenuController::openPanel_GliderDesigns, false, false, false, true},
      {&MainMenuController::openPanel_MainOptions, true, false, false, false},
  };
  for (auto& c : cases) {
    (s.hub->*c.op)();
    EXPECT_EQ(s.mainOptions->activeSelf(), c.main);
    EXPECT_EQ(s.windPanel->activeSelf(), c.wind);
    EXPECT_EQ(s.thermalPanel->activeSelf(), c.thermal);
    EXPECT_EQ(s.designPanel->activeSelf(), c.design);
  }
}

TEST(MainMenuController, ToggleCameraFindsTheGliderOnceAndKeepsIt) {
  HubScene s;
  s.frame();
  s.hub->toggleCamera();  // no glider anywhere: nothing happens
  EXPECT_FALSE(s.hub->mainPlayer);

  Object* first = s.world.createObject("Glider");
  first->setTag("mainPlayer");
  auto* cam1 = first->addComponent<CameraManager>();
  // The first successful lookup by tag is stored in mainPlayer, and later calls use that
  // reference.
  s.hub->toggleCamera();
  EXPECT_EQ(s.hub->mainPlayer.get(), first);
  EXPECT_EQ(cam1->toggles, 1);

  // Kept: a later object on the tag is not taken, even once the first loses the tag.
  first->setTag("Untagged");
  Object* second = s.world.createObject("Glider2");
  second->setTag("mainPlayer");
  auto* cam2 = second->addComponent<CameraManager>();
  s.hub->toggleCamera();
  // The count goes from 1 to 2 on the first glider and stays at 0 on the second, so the tag was
  // not looked up again.
  EXPECT_EQ(cam1->toggles, 2);
  EXPECT_EQ(cam2->toggles, 0);
}

TEST(MainMenuController, SceneDataBindsTheMenuButtons) {
  registerAll();
  fs::path dir = fs::temp_directory_path() / ("zl_hub_scenes_" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  // Restart loads a scene by name, so small files must exist for it. Their single object "Loaded"
  // shows afterwards that the load took place.
  for (const char* name : {"LevelLoader", "MainMenu"})
    std::ofstream(dir / "scenes" / (std::string(name) + ".json")) << R"({"objects": [{"name": "Loaded"}]})";
  Paths::setAssetsPath(dir.string());

  World w;
  // References are written as object paths, such as "InFlight/Status". A button's target has the
  // form object:component.operation, and the object form of onClick adds an argument, here 3 for
  // the paint scheme. Renaming a field or operation in the code breaks scene files written this
  // way.
  w.loader().buildFromJson(nlohmann::json::parse(R"({"objects": [
    {"name": "Hub", "tag": "mainMenu", "components": [
      {"type": "MainMenuController", "framesToCount": 1, "metricUnits": true, "timeToActivateMenu": 5,
       "canvas_Menu": "Menu", "canvas_InFlightUI": "InFlight", "text_FlightStatus": "InFlight/Status",
       "windControllerScript": "Hub", "inputManagerScript": "Hub", "mainPlayer": "Glider"},
      {"type": "WindController"},
      {"type": "InputManager"}]},
    {"name": "Menu", "children": [
      {"name": "Pause", "components": [{"type": "Button", "onClick": "Hub:MainMenuController.pause"}]},
      {"name": "Paint3", "components": [
        {"type": "Button", "onClick": {"target": "Hub:MainMenuController.setPaintScheme", "arg": 3}}]},
      {"name": "View", "components": [{"type": "Button", "onClick": "Hub:MainMenuController.toggleCamera"}]},
      {"name": "Restart", "components": [{"type": "Button", "onClick": "Hub:MainMenuController.restart"}]}]},
    {"name": "InFlight", "children": [{"name": "Status", "components": [{"type": "Text"}]}]},
    {"name": "Glider", "tag": "mainPlayer", "components": [{"type": "CameraManager"}]},
    {"name": "Decoy", "tag": "mainPlayer", "components": [{"type": "CameraManager"}]}
  ]})"));
  auto* hub = w.find("Hub")->getComponent<MainMenuController>();
  auto click = [&](const char* path) { w.find(path)->getComponent<Button>()->click(); };
  // One frame before the clicks, so the components have started.
  w.frame(0.02);
  click("Menu/Pause");
  EXPECT_TRUE(hub->isPaused);
  click("Menu/Paint3");
  EXPECT_EQ(hub->paintSelected, 3);
  // Given by the scene, the glider stays the camera target even with another object on the tag.
  click("Menu/View");
  click("Menu/View");
  EXPECT_EQ(w.find("Glider")->getComponent<CameraManager>()->toggles, 2);
  EXPECT_EQ(w.find("Decoy")->getComponent<CameraManager>()->toggles, 0);

  click("Menu/Restart");
  // A click only asks for the new scene; the world changes over in the next frame. The name is
  // empty because this scene was built without one.
  EXPECT_EQ(w.activeSceneName(), "");
  w.frame(0.02);
  EXPECT_EQ(w.activeSceneName(), "LevelLoader");
  EXPECT_NE(w.find("Loaded"), nullptr);
  // The old objects are gone, so the hub pointer taken above must not be used from here on.
  EXPECT_EQ(w.find("Hub"), nullptr);
  Paths::setAssetsPath("");
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The hub as a scene author sets it up (tests/session/flight_hub.json), driven through its buttons.
TEST(FlightHubScene, MenuAndInstrumentsFromSceneData) {
  registerAll();
  // The scene file is found next to this source file, so the test needs the source tree at the
  // path it was compiled from.
  std::ifstream in(fs::path(__FILE__).parent_path() / "flight_hub.json");
  // Ends the test here when the file cannot be opened, before the parser is given an unusable
  // stream.
  ASSERT_TRUE(in) << "flight_hub.json";
  World w;
  Input input;
  w.setService<Input>(&input);
  w.loader().buildFromJson(nlohmann::json::parse(in), "flight_hub.json");
  auto* hub = w.find("Hub")->getComponent<MainMenuController>();
  auto* weather = w.find("Hub")->getComponent<WindController>();
  // Objects are looked up by path on each call, so a renamed object in the scene file fails in the
  // step that uses it.
  auto text = [&](const char* path) { return w.find(path)->getComponent<Text>()->text; };
  auto click = [&](const char* path) { w.find(path)->getComponent<Button>()->click(); };
  auto frame = [&](bool escape = false) {
    // The same order as in HubScene::frame: new input frame, key down, world, key up.
    input.beginFrame();
    if (escape) input.setKey(Key::Escape, true);
    w.frame(1.0 / 60);
    input.setKey(Key::Escape, false);
  };

  // The label below shows 1850 and not 100 because the refresh adds the terrain altitude to this
  // value.
  hub->altitudeMSL = 100;
  hub->mainPlayer_Speed = 10;
  hub->flight_Status = "Flying";
  // Thirty frames of 1/60 s make half a second; the labels stay unwritten until a window is
  // complete.
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_EQ(text("FlightUI/Altitude"), "Alt: 1850 m");
  EXPECT_EQ(text("FlightUI/Speed"), "Speed: 36 km/h");
  EXPECT_EQ(text("FlightUI/FPS"), "FPS: 60");
  EXPECT_EQ(w.find("FlightUI/Status")->getComponent<Text>()->color, FlightInstruments::kYellow);
  EXPECT_TRUE(w.find("FlightUI")->activeSelf());
  EXPECT_TRUE(w.find("Menu/MainOptions")->activeSelf());

  // Escape opens the menu, and the plain frame after it lets the canvases follow before they are
  // checked.
  frame(true);
  frame();
  EXPECT_TRUE(w.find("Menu")->activeSelf());
  EXPECT_FALSE(w.find("FlightUI")->activeSelf());
  click("Menu/MainOptions/Wind");
  EXPECT_TRUE(w.find("Menu/WindSettings")->activeSelf());
  EXPECT_FALSE(w.find("Menu/MainOptions")->activeSelf());
  click("Menu/WindSettings/WindUp");
  click("Menu/WindSettings/DirectionDown");
  // The clicks change the weather settings; the frame gives the panel an update before its text
  // and slider are read.
  frame();
  EXPECT_EQ(text("Menu/WindSettings/WindValue"), "Max Wind Speed: 15 mph");
  EXPECT_FLOAT_EQ(w.find("Menu/WindSettings/WindSlider")->getComponent<Slider>()->value(), 0.5f);
  EXPECT_FLOAT_EQ(weather->windDirection, 315);

  click("Menu/WindSettings/Back");
  click("Menu/MainOptions/Thermals");
  EXPECT_TRUE(w.find("Menu/ThermalSettings")->activeSelf());
  click("Menu/ThermalSettings/ActivityUp");
  frame();
  EXPECT_EQ(text("Menu/ThermalSettings/ActivityValue"), "Thermal Activity: X4");
  EXPECT_FLOAT_EQ(weather->thermalTimeToSpawn_Max, 120);
  // 300 frames of 1/60 s are 5 s, and the frames already run put the total beyond it.
  for (int i = 0; i < 300; ++i) frame();  // past the toggles' first 5 seconds
  auto* particles = w.find("Menu/ThermalSettings/Particles")->getComponent<Toggle>();
  particles->setIsOn(true);
  // Checked without a frame in between, so the toggle has to pass its change on at once.
  EXPECT_TRUE(weather->thermalParticlesActive);

  click("Menu/ThermalSettings/Back");
  click("Menu/MainOptions/Designs");
  click("Menu/GliderDesign/Paint4");
  EXPECT_EQ(hub->paintSelected, 4);
  click("Menu/GliderDesign/Back");
  click("Menu/MainOptions/Resume");
  // Resume changes the state, and this frame brings the canvases back in line with it.
  frame();
  EXPECT_FALSE(w.find("Menu")->activeSelf());
  EXPECT_TRUE(w.find("FlightUI")->activeSelf());
}

}  // namespace
