/*
 * Checks the weather controller through small scenes: the wind, direction, thermal and distance
 * settings, and the sliders, labels, toggles and objects that follow them. A fixture builds a hub
 * with the controller and its widgets, and a test then changes fields or calls operations, runs
 * frames and reads back both fields and widgets. The first frame carries the controller's start,
 * so values meant as scene settings are written before it. Some effects come with the press
 * itself, such as slider moves, while labels, the wind area and the longest thermal wait are
 * brought up to date by a frame. The last test takes the same path from JSON scene data, with a
 * button bound to an operation by name.
 */
#include <gtest/gtest.h>

#include "atmosphere/AtmosphereTypes.hpp"
#include "atmosphere/WindController.hpp"
#include "engine/loop/Log.hpp"
#include "engine/math/NumberText.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Ui.hpp"

using namespace zephlan;

namespace {

// A hub with the weather controller and every widget of its two panels.
struct WeatherScene {
  // Must stay the first member: the initializers below create their objects in it, and members are
  // initialized in declaration order.
  World world;
  Object* hub = world.createObject("Hub");
  WindController* wc = nullptr;
  Object* area = world.createObject("WindArea");
  Object* needle = world.createObject("Needle");
  Object* sock = world.createObject("WindSock");
  Slider* windSlider = nullptr;
  Slider* particleSlider = nullptr;
  Slider* activitySlider = nullptr;
  Slider* spawnSlider = nullptr;
  Text* windText = nullptr;
  Text* particleText = nullptr;
  Text* activityText = nullptr;
  Text* spawnText = nullptr;
  Toggle* particlesToggle = nullptr;
  Toggle* debugToggle = nullptr;

  template <class T>
  T* widget(const char* name) {
    return world.createObject(name)->addComponent<T>();
  }

  // areaActive is applied before any frame runs, because the controller decides at its start
  // whether the wind area is one that stays off.
  explicit WeatherScene(bool areaActive = true) {
    Log::setQuiet(true);
    registerUiTypes();
    registerAtmosphereTypes();
    area->setActive(areaActive);
    hub->setTag("mainMenu");
    wc = hub->addComponent<WindController>();
    wc->settings_WindSpeed_MPH = 10;
    wc->settings_MaxWindSpeed_MPH = 30;
    wc->particalDistanceRender = 400;
    wc->particalDistanceRender_Max = 1000;
    wc->thermalActiviy = 3;
    wc->thermalSpawnDistance = 1000;
    wc->thermalSpawnDistanceMin = 200;
    wc->thermalSpawnDistanceMax = 1800;
    wc->windArea = area->ref();
    wc->compaseNeedle = needle->ref();
    wc->compass_WindSock = sock->ref();
    windSlider = widget<Slider>("WindSlider");
    particleSlider = widget<Slider>("ParticleSlider");
    activitySlider = widget<Slider>("ActivitySlider");
    spawnSlider = widget<Slider>("SpawnSlider");
    windText = widget<Text>("WindText");
    particleText = widget<Text>("ParticleText");
    activityText = widget<Text>("ActivityText");
    spawnText = widget<Text>("SpawnText");
    particlesToggle = widget<Toggle>("ParticlesToggle");
    debugToggle = widget<Toggle>("DebugToggle");
    wc->slider_WindValue = windSlider->ref<Slider>();
    wc->slider_ParticleDistance = particleSlider->ref<Slider>();
    wc->slider_ThermalActivity = activitySlider->ref<Slider>();
    wc->slider_ThermalSpawnDistance = spawnSlider->ref<Slider>();
    wc->text_WindValue = windText->ref<Text>();
    wc->text_ParticleDistance = particleText->ref<Text>();
    wc->text_ThermalActivity = activityText->ref<Text>();
    wc->text_ThermalSpawnDistance = spawnText->ref<Text>();
    wc->toggle_RenderParticles = particlesToggle->ref<Toggle>();
    wc->toggle_ThermalVisualization = debugToggle->ref<Toggle>();
    // The toggles call their operations back, as the menu binds them.
    bind(particlesToggle, "toggleThermalParticlesActive");
    bind(debugToggle, "toggleThermalVisualization");
  }
  // Stores the controller and the operation registered under this name in the toggle, so a change
  // of the toggle calls the controller. The lookup result is used unchecked, so the atmosphere
  // types must be registered first, and the name has to match a registered operation.
  void bind(Toggle* t, const char* op) {
    t->onValueChanged.target = wc->ref();
    t->onValueChanged.op = TypeRegistry::instance().find("WindController")->operation(op);
  }
  void frame(double dt = 0.02) { world.frame(dt); }
  // The bubble is a child with a tag of its own, so a test can tell that removing the holder takes
  // its child along.
  Object* addWindHolder() {
    Object* h = world.createObject("WindHolder");
    h->setTag("windHolder");
    Object* bubble = world.createObject("Bubble", h);
    bubble->setTag("windBubble");
    return h;
  }
};

TEST(WindController, StartSetsSlidersSpeedAndToggles) {
  WeatherScene s;
  // Written before the first frame, since it is the start that carries the flag over to the
  // toggle.
  s.wc->thermalParticlesActive = true;
  s.frame();
  EXPECT_FLOAT_EQ(s.windSlider->value(), 10.0f / 30.0f);
  // Wind, particle distance and activity are plain ratios to their maximum: 10 / 30, 400 / 1000
  // and 3 / 6.
  EXPECT_FLOAT_EQ(s.particleSlider->value(), 0.4f);
  EXPECT_FLOAT_EQ(s.activitySlider->value(), 0.5f);
  // The spawn distance is measured from its minimum: (1000 - 200) / (1800 - 200) = 0.5. A plain
  // 1000 / 1800 would give about 0.56.
  EXPECT_FLOAT_EQ(s.spawnSlider->value(), 0.5f);
  // The setting is in miles per hour and windSpeed in metres per second: 10 / 2.23694 is about
  // 4.47.
  EXPECT_FLOAT_EQ(s.wc->windSpeed, 10 / 2.23694f);
  // The toggle's call-back at start cannot flip the flag back (sessionTime is 0).
  EXPECT_TRUE(s.particlesToggle->isOn());
  EXPECT_TRUE(s.wc->thermalParticlesActive);
  EXPECT_FALSE(s.debugToggle->isOn());
  EXPECT_FALSE(s.wc->windAreaAlwaysOff);
}

// One run of presses: ups are made first, then downs, and expected is the setting in mph after
// both.
struct WindCase {
  int start;
  float max;
  int ups, downs;
  int expected;
};

class WindSteps : public ::testing::TestWithParam<WindCase> {};

// The limit is compared with the value before the press, so a step may carry the setting past it
// once. With a maximum of 32, 30 is below it and goes to 35; the next press finds 35 and changes
// nothing. Downwards, 3 is above 0 and goes to -2, where it stays.
TEST_P(WindSteps, StepsByFiveWithTheTestBeforeTheStep) {
  const WindCase& c = GetParam();
  WeatherScene s;
  s.wc->settings_WindSpeed_MPH = c.start;
  s.wc->settings_MaxWindSpeed_MPH = c.max;
  s.frame();
  for (int i = 0; i < c.ups; ++i) s.wc->increaseWind();
  for (int i = 0; i < c.downs; ++i) s.wc->decreaseWind();
  EXPECT_EQ(s.wc->settings_WindSpeed_MPH, c.expected);
  EXPECT_FLOAT_EQ(s.wc->windSpeed, c.expected / 2.23694f);
  // The slider shows the ratio, stopping at its ends.
  EXPECT_FLOAT_EQ(s.windSlider->value(), std::clamp(c.expected / c.max, 0.0f, 1.0f));
}

// The pairs with one and three presses show that the overshoot happens once and does not grow.
// Starts exactly on a limit, 30 of 30 and 0, do not move at all.
INSTANTIATE_TEST_SUITE_P(Limits, WindSteps,
                         ::testing::Values(WindCase{0, 30, 3, 0, 15}, WindCase{30, 32, 1, 0, 35},
                                           WindCase{30, 32, 3, 0, 35}, WindCase{30, 30, 1, 0, 30},
                                           WindCase{10, 30, 0, 5, 0}, WindCase{3, 30, 0, 1, -2},
                                           WindCase{3, 30, 0, 3, -2}, WindCase{0, 30, 0, 1, 0}),
                         [](const auto& i) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ within the suite, so the maximum is cut to a whole number. Two
                           // cases that differ only in the fraction of max would collide.
                           const WindCase& c = i.param;
                           return "From" + std::to_string(c.start) + "Max" + std::to_string(static_cast<int>(c.max)) +
                                  "Up" + std::to_string(c.ups) + "Down" + std::to_string(c.downs);
                         });

TEST(WindController, EveryWindOrDirectionPressClearsTheWindHolders) {
  WeatherScene s;
  s.wc->settings_WindSpeed_MPH = 30;  // at the limit: the setting stays but holders still go
  s.frame();
  for (void (WindController::*op)() : {&WindController::increaseWind, &WindController::decreaseWind,
                                       &WindController::increaseDirection, &WindController::decreaseDirection}) {
    s.addWindHolder();
    s.addWindHolder();
    (s.wc->*op)();
    // Two on each pass, so the holders of an earlier press do not pile up in the list.
    EXPECT_EQ(s.wc->windHolders.size(), 2u);
    // The tag searches come after a frame, which gives the destruction time to take effect.
    s.frame();
    EXPECT_TRUE(s.world.findAllWithTag("windHolder").empty());
    EXPECT_TRUE(s.world.findAllWithTag("windBubble").empty());
  }
  EXPECT_EQ(s.wc->settings_WindSpeed_MPH, 25);  // the increase at the limit did nothing, the decrease took 5
}

TEST(WindController, ThermalOperationsDestroyNothing) {
  WeatherScene s;
  s.frame();
  s.addWindHolder();
  s.wc->increaseThermalActivity();
  s.wc->increaseParticleDistance();
  s.wc->increaseThermalSpawnDistance();
  // Without this frame the check could pass even if a holder had been marked for destruction.
  s.frame();
  EXPECT_EQ(s.world.findAllWithTag("windHolder").size(), 1u);
}

struct DirectionCase {
  float start;
  int ups, downs;
  float expected;
};

class DirectionSteps : public ::testing::TestWithParam<DirectionCase> {};

// Presses move the heading by 45 degrees. Upwards, reaching or passing 360 gives exactly 0: 350 +
// 45 = 395 becomes 0, not 35. Downwards, 10 goes to -35, which is kept; the next press finds a
// value not above 0 and gives 315, not 280. No frame is run, so the operations have to work before
// the controller's start.
TEST_P(DirectionSteps, WrapsAtTheEnds) {
  const DirectionCase& c = GetParam();
  WeatherScene s;
  s.wc->windDirection = c.start;
  for (int i = 0; i < c.ups; ++i) s.wc->increaseDirection();
  for (int i = 0; i < c.downs; ++i) s.wc->decreaseDirection();
  EXPECT_FLOAT_EQ(s.wc->windDirection, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Wrap, DirectionSteps,
                         ::testing::Values(DirectionCase{315, 1, 0, 0}, DirectionCase{350, 1, 0, 0},
                                           DirectionCase{0, 1, 0, 45}, DirectionCase{0, 0, 1, 315},
                                           DirectionCase{45, 0, 1, 0}, DirectionCase{10, 0, 1, -35},
                                           DirectionCase{10, 0, 2, 315}, DirectionCase{0, 8, 0, 0}),
                         [](const auto& i) {
                           // A minus sign is not allowed in a test name, so a negative start would
                           // be spelled out as a word.
                           const DirectionCase& c = i.param;
                           return (c.start < 0 ? "FromMinus" : "From") +
                                  std::to_string(static_cast<int>(std::abs(c.start))) + "Up" + std::to_string(c.ups) +
                                  "Down" + std::to_string(c.downs);
                         });

TEST(WindController, ThermalActivityStaysWithinOneToSixAndSetsTheLongestWait) {
  WeatherScene s;
  s.frame();
  // Each level takes 60 off the longest wait: (6 - level) * 60, so 300 at level 1 and 0 at level
  // 6.
  const float expectedMax[] = {300, 240, 180, 120, 60, 0};
  s.wc->thermalActiviy = 1;
  for (int level = 1; level <= 6; ++level) {
    s.frame();
    EXPECT_EQ(s.wc->thermalActiviy, level);
    EXPECT_FLOAT_EQ(s.wc->thermalTimeToSpawn_Max, expectedMax[level - 1]);
    // Level 1 was written straight to the field, which leaves the slider at the 3 / 6 from start.
    // Later levels come from the operation, which moves the slider itself.
    EXPECT_FLOAT_EQ(s.activitySlider->value(), level == 1 ? 0.5f : level / 6.0f);  // level 1 set at start only
    s.wc->increaseThermalActivity();
  }
  // The last pass pressed once more at level 6, and the level held.
  EXPECT_EQ(s.wc->thermalActiviy, 6);
  for (int i = 0; i < 8; ++i) s.wc->decreaseThermalActivity();
  EXPECT_EQ(s.wc->thermalActiviy, 1);
  EXPECT_FLOAT_EQ(s.activitySlider->value(), 1 / 6.0f);
}

// As with the wind, the test precedes the step: 1000 is below 1100 and goes to 1200, where the
// second press does nothing. Downwards, 300 is above the minimum of 200 and goes to 100, then
// stays.
TEST(WindController, DistancesStepBy200AndMayEndOneStepPastALimit) {
  WeatherScene s;
  s.wc->thermalSpawnDistanceMax = 1100;  // 1000 is below it: one step gives 1200
  s.wc->particalDistanceRender = 100;
  s.frame();
  s.wc->increaseThermalSpawnDistance();
  s.wc->increaseThermalSpawnDistance();
  EXPECT_FLOAT_EQ(s.wc->thermalSpawnDistance, 1200);
  // (1200 - 200) / (1100 - 200) is about 1.11.
  EXPECT_FLOAT_EQ(s.spawnSlider->value(), 1);  // ratio above 1, the slider stops at its end
  s.wc->thermalSpawnDistance = 300;
  s.wc->decreaseThermalSpawnDistance();
  s.wc->decreaseThermalSpawnDistance();
  EXPECT_FLOAT_EQ(s.wc->thermalSpawnDistance, 100);
  // (100 - 200) / (1100 - 200) is about -0.11, so the slider stops at its lower end.
  EXPECT_FLOAT_EQ(s.spawnSlider->value(), 0);

  s.wc->decreaseParticleDistance();
  s.wc->decreaseParticleDistance();
  // The first press takes 100 to -100 and the second leaves it there.
  EXPECT_FLOAT_EQ(s.wc->particalDistanceRender, -100);
  s.wc->particalDistanceRender = 900;
  s.wc->increaseParticleDistance();
  s.wc->increaseParticleDistance();
  EXPECT_FLOAT_EQ(s.wc->particalDistanceRender, 1100);
}

TEST(WindController, TogglesWaitForTheFirstFiveSeconds) {
  WeatherScene s;
  s.frame(0.25);
  // Twenty frames of 0.25 add up to exactly 5, as 0.25 has an exact binary form. This pins the
  // edge: at 5 the operations are still ignored, and one more frame, at 5.25, lets them through.
  for (int i = 0; i < 19; ++i) s.frame(0.25);  // sessionTime 5: not yet
  ASSERT_FLOAT_EQ(s.wc->sessionTime, 5.0f);
  s.particlesToggle->setIsOn(true);  // the player clicks: the widget flips, the flag does not
  // Called directly, without a widget, to show that the guard sits in the operation and not in the
  // toggle.
  s.wc->toggleThermalVisualization();
  EXPECT_TRUE(s.particlesToggle->isOn());
  EXPECT_FALSE(s.wc->thermalParticlesActive);
  EXPECT_FALSE(s.wc->thermalsDebug);

  s.frame(0.25);
  // The widget was left on by the early click; clicking it off flips the flag on and the widget
  // follows the flag, without calling the operation back and forth.
  s.particlesToggle->setIsOn(false);
  EXPECT_TRUE(s.wc->thermalParticlesActive);
  EXPECT_TRUE(s.particlesToggle->isOn());
  // Called without a click, so the widget can only be on because the operation set it.
  s.wc->toggleThermalVisualization();
  EXPECT_TRUE(s.wc->thermalsDebug);
  EXPECT_TRUE(s.debugToggle->isOn());
  s.debugToggle->setIsOn(false);  // a click after the guard: flag and widget agree
  EXPECT_FALSE(s.wc->thermalsDebug);
  EXPECT_FALSE(s.debugToggle->isOn());
}

TEST(WindController, WindAreaFollowsTheSetting) {
  WeatherScene s;
  // The area starts active here and is switched off by the controller for lack of wind. That must
  // not count as off in the scene, or the increase below could not bring it back.
  s.wc->settings_WindSpeed_MPH = 0;
  s.frame();
  EXPECT_FALSE(s.area->activeSelf());
  s.wc->increaseWind();
  EXPECT_FALSE(s.area->activeSelf());  // switched on by the next frame
  s.frame();
  EXPECT_TRUE(s.area->activeSelf());
}

TEST(WindController, WindAreaOffInTheSceneStaysOff) {
  WeatherScene s(false);
  s.frame();
  // Taken from the area's state at start and kept, so wind added later does not switch the area
  // on.
  EXPECT_TRUE(s.wc->windAreaAlwaysOff);
  s.wc->increaseWind();
  s.frame();
  EXPECT_FALSE(s.area->activeSelf());
}

TEST(WindController, LabelsAndCompassEachFrame) {
  WeatherScene s;
  s.wc->windDirection = 90;
  s.frame();
  EXPECT_EQ(s.windText->text, "Max Wind Speed: 10 mph");
  EXPECT_EQ(s.particleText->text, "Particle Draw Distance: 400 meters");
  EXPECT_EQ(s.activityText->text, "Thermal Activity: X3");
  EXPECT_EQ(s.spawnText->text, "Thermal Spawn Distance: 1000 meters");
  EXPECT_NEAR(s.needle->transform().localEulerAngles().z, 90, 1e-3);
  EXPECT_NEAR(s.sock->transform().localEulerAngles().z, 90, 1e-3);

  s.wc->settings_WindSpeed_MPH = -2;  // set by other means: shown on the next frame
  s.wc->thermalSpawnDistance = 1250.5f;
  // The separator is shared state outside this scene, so it is put back right after the one frame
  // that needs it; otherwise later tests would format with a comma.
  NumberFormat::setDecimalSeparator(",");
  s.frame();
  NumberFormat::setDecimalSeparator(".");
  EXPECT_EQ(s.windText->text, "Max Wind Speed: -2 mph");
  EXPECT_EQ(s.spawnText->text, "Thermal Spawn Distance: 1250,5 meters");
  s.frame();  // only the number format changed back: the labels follow it too
  EXPECT_EQ(s.spawnText->text, "Thermal Spawn Distance: 1250.5 meters");
  // The value has not changed since the last frame, so a label refreshed only on a new value would
  // keep the foreign text.
  s.spawnText->text = "changed elsewhere";
  s.frame();
  EXPECT_EQ(s.spawnText->text, "Thermal Spawn Distance: 1250.5 meters");
}

TEST(WindController, LoadsFromSceneDataWithOperationBindings) {
  Log::setQuiet(true);
  registerUiTypes();
  registerAtmosphereTypes();
  World w;
  // The hub names objects that come later in the list, so references must be resolved once the
  // objects exist. Sliders, toggles, compass and the other labels are left unset, and the
  // controller has to run without them.
  w.loader().buildFromJson(nlohmann::json::parse(R"({"objects": [
    {"name": "Hub", "tag": "mainMenu", "components": [
      {"type": "WindController", "settings_WindSpeed_MPH": 15, "settings_MaxWindSpeed_MPH": 40,
       "thermalActiviy": 2, "text_WindValue": "WindLabel", "windArea": "WindArea"}]},
    {"name": "WindArea"},
    {"name": "WindLabel", "components": [{"type": "Text"}]},
    {"name": "Up", "components": [{"type": "Button", "onClick": "Hub:WindController.increaseWind"}]}
  ]})"));
  auto* wc = w.find("Hub")->getComponent<WindController>();
  // Clicked before the first frame: 15 becomes 20, and the start that follows must keep that value
  // and not return to the loaded one.
  w.find("Up")->getComponent<Button>()->click();
  w.frame(0.02);
  EXPECT_EQ(wc->settings_WindSpeed_MPH, 20);
  EXPECT_EQ(w.find("WindLabel")->getComponent<Text>()->text, "Max Wind Speed: 20 mph");
}

}  // namespace
