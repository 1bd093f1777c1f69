// Control input: desktop axes to brakes and weight shift, phone tilt and sliders, the camera buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/CoreTypes.hpp"
#include "core/GlobalVariables.hpp"
#include "engine/input/Input.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Ui.hpp"
#include "engine/ui/UiSystem.hpp"
#include "input/Accelerometer.hpp"
#include "input/InputComponentTypes.hpp"
#include "input/InputManager.hpp"
#include "input/InputMobile.hpp"
#include "input/SliderEventManager.hpp"

using namespace zephlan;

namespace {

struct Fixture : ::testing::Test {
  static void SetUpTestSuite() {
    // The shared-state object writes its settings file; keep it out of the user's data directory.
    Paths::setPersistentDataPath(::testing::TempDir() + "zl_input_components_" + std::to_string(::getpid()));
    Log::setQuiet(true);
    registerInputComponentTypes();
    registerCoreTypes();
    registerUiTypes();
  }
  World world;
  Input input;
  Fixture() { world.setService<Input>(&input); }

  InputManager* hub(bool pc, bool mobile) {
    Object* o = world.createObject("Hub");
    o->setTag("mainMenu");
    auto* m = o->addComponent<InputManager>();
    m->platform_IsPC = pc;
    m->platform_IsMobile = mobile;
    return m;
  }
  void axes(float vertical, float horizontal, float left, float right, float wsLeft = 0, float wsRight = 0) {
    input.overrideAxis("Vertical", vertical);
    input.overrideAxis("Horizontal", horizontal);
    input.overrideAxis("Left_Brake", left);
    input.overrideAxis("Right_Brake", right);
    input.overrideAxis("Left", wsLeft);
    input.overrideAxis("Right", wsRight);
  }
  void frame() { world.frame(1.0 / 60); }
};

using InputManagerTest = Fixture;

// Steering pulls the brake on its own side only while that side's brake axis reads exactly 0.
struct SteerCase {
  float horizontal, leftAxis, rightAxis, wantLeft, wantRight;
};

TEST_F(InputManagerTest, HorizontalFillsOnlyAnIdleBrakeOnItsSide) {
  const SteerCase cases[] = {
      {0.6f, 0, 0, 0, 0.6f},         // right steer, right brake idle
      {0.6f, 0, 0.3f, 0, 0.3f},      // the brake axis wins
      {-0.4f, 0, 0, 0.4f, 0},        // left steer, left brake idle
      {-0.4f, 0.2f, 0, 0.2f, 0},     // the brake axis wins
      {0.6f, 0.5f, 0, 0.5f, 0.6f},   // a positive steer never touches the left brake
      {-0.4f, 0, 0.7f, 0.4f, 0.7f},  // a negative one never the right
      {0, 0, 0, 0, 0},
  };
  InputManager* m = hub(true, false);
  for (const auto& c : cases) {
    axes(0, c.horizontal, c.leftAxis, c.rightAxis);
    frame();
    EXPECT_FLOAT_EQ(m->input_BrakeLeft, c.wantLeft) << "horizontal " << c.horizontal;
    EXPECT_FLOAT_EQ(m->input_BrakeRight, c.wantRight) << "horizontal " << c.horizontal;
    EXPECT_FLOAT_EQ(m->input_Horizontal, c.horizontal);
  }
}

TEST_F(InputManagerTest, DesktopCopiesWeightShiftAndVertical) {
  InputManager* m = hub(true, false);
  axes(-1, 0, 0, 0, 0.25f, 0.75f);
  frame();
  EXPECT_FLOAT_EQ(m->input_Vertical, -1);
  EXPECT_FLOAT_EQ(m->input_WightShift_Left, 0.25f);
  EXPECT_FLOAT_EQ(m->input_WightShift_Right, 0.75f);
}

// Tilt to weight shift: the side the device leans to shifts, full at half a g, and the other side
// goes to 0, so tilting left and then right (or back to level) stops the turn to the left.
TEST_F(InputManagerTest, TiltShiftsTheLeaningSideAndReleasesTheOther) {
  struct Step {
    float x, wantLeft, wantRight;
  };
  const Step steps[] = {
      {-0.3f, 0.6f, 0}, {-0.7f, 1, 0}, {0.2f, 0, 0.4f}, {0, 0, 0}, {0.6f, 0, 1}, {-0.1f, 0.2f, 0}, {0, 0, 0},
  };
  InputManager* m = hub(false, true);
  for (const auto& s : steps) {
    input.setAcceleration(Vec3(s.x, 0, -1));
    frame();
    EXPECT_NEAR(m->input_WightShift_Left, s.wantLeft, 1e-6) << "x " << s.x;
    EXPECT_NEAR(m->input_WightShift_Right, s.wantRight, 1e-6) << "x " << s.x;
    EXPECT_FLOAT_EQ(m->acceleration.x, s.x);
  }
  EXPECT_FLOAT_EQ(m->input_Vertical, 0);  // desktop axes untouched on mobile
}

TEST_F(InputManagerTest, NeitherPlatformWritesNothing) {
  InputManager* m = hub(false, false);
  m->input_BrakeLeft = 0.3f;
  m->input_WightShift_Right = 0.2f;
  axes(1, 1, 1, 1, 1, 1);
  input.setAcceleration(Vec3(0.5f, 0, 0));
  frame();
  EXPECT_FLOAT_EQ(m->input_BrakeLeft, 0.3f);
  EXPECT_FLOAT_EQ(m->input_BrakeRight, 0);
  EXPECT_FLOAT_EQ(m->input_WightShift_Right, 0.2f);
  EXPECT_FLOAT_EQ(m->input_Vertical, 0);
  EXPECT_FLOAT_EQ(m->acceleration.x, 0);
}

TEST_F(InputManagerTest, PlatformFlagsComeFromTheSharedStateWhenThereIsOne) {
  nlohmann::json scene = {{"objects",
                           {{{"name", "Globals"},
                             {"tag", "globalVariables"},
                             {"components", {{{"type", "GlobalVariables"}, {"platform_IsMobile", true}}}}},
                            {{"name", "Hub"},
                             {"tag", "mainMenu"},
                             {"components", {{{"type", "InputManager"}, {"platform_IsPC", true}}}}}}}};
  world.loader().buildFromJson(scene);
  auto* m = world.find("Hub")->getComponent<InputManager>();
  EXPECT_TRUE(m->platform_IsMobile);
  EXPECT_FALSE(m->platform_IsPC);  // copied, not merged with the scene's value
}

TEST_F(InputManagerTest, ButtonOperationsSetAndClearTheirFlagOnly) {
  InputManager* m = hub(false, false);
  const TypeInfo* info = TypeRegistry::instance().find("InputManager");
  const char* names[] = {"panLeft", "panRight", "panUp", "panDown", "resetCam", "acceleratorPedal"};
  for (const char* n : names) {
    bool* flag = static_cast<bool*>(info->field(n)->address(*m));
    info->operation(std::string(n) + "_ButtonDown")->call(*m, {});
    EXPECT_TRUE(*flag) << n;
    int set = 0;
    for (const char* other : names) set += *static_cast<bool*>(info->field(other)->address(*m));
    EXPECT_EQ(set, 1) << n;
    info->operation(std::string(n) + "_ButtonUp")->call(*m, {});
    EXPECT_FALSE(*flag) << n;
  }
}

using InputMobileTest = Fixture;

TEST_F(InputMobileTest, ReleasedSliderSpringsBackAndHeldOneStays) {
  auto slider = [&](const char* name) {
    Object* o = world.createObject(name);
    auto* s = o->addComponent<Slider>();
    auto* e = o->addComponent<SliderEventManager>();
    return std::pair{s, e};
  };
  auto [left, leftEvents] = slider("Left");
  auto [right, rightEvents] = slider("Right");
  auto* mobile = world.createObject("Mobile")->addComponent<InputMobile>();
  mobile->slider_Left = left->ref<Slider>();
  mobile->slider_Right = right->ref<Slider>();
  mobile->sliderEventManager_Left = leftEvents->ref<SliderEventManager>();
  mobile->sliderEventManager_Right = rightEvents->ref<SliderEventManager>();
  mobile->speed = 2;
  InputManager* m = hub(false, true);
  m->inputMobileScript = mobile->ref<InputMobile>();

  left->setValue(1);
  right->setValue(1);
  rightEvents->onPointerEnter({});  // the right one is held
  world.frame(0.1);
  // The value handed on is the one read before this frame's spring-back.
  EXPECT_FLOAT_EQ(mobile->sliderLeft_Value, 1);
  EXPECT_NEAR(left->value(), 0.8f, 1e-5);
  for (int i = 0; i < 5; ++i) world.frame(0.1);
  EXPECT_FLOAT_EQ(left->value(), 0);  // 1 at 2 per second: 0 after 0.5 s, clamped at the bottom
  EXPECT_FLOAT_EQ(right->value(), 1);
  EXPECT_FLOAT_EQ(mobile->sliderRight_Value, 1);
  EXPECT_FLOAT_EQ(m->input_BrakeRight, 1);
  rightEvents->onPointerExit({});
  world.frame(0.1);
  EXPECT_NEAR(right->value(), 0.8f, 1e-5);
}

TEST_F(InputMobileTest, SpeedZeroKeepsAReleasedSlider) {
  auto* o = world.createObject("S");
  auto* s = o->addComponent<Slider>();
  auto* mobile = o->addComponent<InputMobile>();
  mobile->slider_Left = s->ref<Slider>();
  mobile->sliderEventManager_Left = o->addComponent<SliderEventManager>()->ref<SliderEventManager>();
  s->setValue(0.5f);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_FLOAT_EQ(s->value(), 0.5f);
}

TEST_F(InputMobileTest, SliderEventManagerHoldsFromEnterOrPressToExitOrRelease) {
  SliderEventManager e;
  e.onPointerEnter({});
  e.onPointerDrag({});
  EXPECT_TRUE(e.isSelcted);
  e.onPointerExit({});
  EXPECT_FALSE(e.isSelcted);
  e.onPointerDown({});
  EXPECT_TRUE(e.isSelcted);
  e.onPointerUp({});
  EXPECT_FALSE(e.isSelcted);
}

// The mouse standing in for a finger through the real UI: pressed on the brake slider, dragged up,
// released and left resting on it. The slider springs back as it does when a finger is lifted.
TEST_F(InputMobileTest, MouseReleasedOnASliderLetsItSpringBack) {
  auto ui = installUi(world);
  const auto scene = nlohmann::json::parse(R"({"objects": [
    {"name": "Canvas", "components": [{"type": "Canvas", "scaleWithScreenSize": false}], "children": [
      {"name": "Brake", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "position": [100, 100],
         "size": [40, 200]},
        {"type": "Slider", "direction": "BottomToTop"},
        {"type": "SliderEventManager"}]}]},
    {"name": "Mobile", "components": [{"type": "InputMobile", "slider_Left": "Canvas/Brake",
                                       "sliderEventManager_Left": "Canvas/Brake", "speed": 2}]}]})");
  world.loader().buildFromJson(scene, "slider-test");
  auto* slider = world.find("Canvas/Brake")->getComponent<Slider>();
  auto* events = world.find("Canvas/Brake")->getComponent<SliderEventManager>();
  auto at = [&](float x, float y, int button) {  // -1 up, 0 no change, 1 down
    input.beginFrame();
    input.setMousePosition(Vec2(x, y));
    if (button) input.setMouseButton(0, button > 0);
    world.frame(0.1);
  };
  at(120, 150, 1);  // press a quarter of the way up
  at(120, 290, 0);  // drag near the top
  EXPECT_TRUE(events->isSelcted);
  EXPECT_NEAR(slider->value(), 0.95f, 1e-5);
  at(120, 290, -1);  // released, the pointer still on the slider
  EXPECT_FALSE(events->isSelcted);
  for (int i = 0; i < 5; ++i) at(120, 290, 0);
  EXPECT_FLOAT_EQ(slider->value(), 0);  // 0.95 at 2 per second
  at(120, 200, 1);                      // pressed again without leaving: held, no spring-back under the finger
  at(120, 200, 0);
  EXPECT_TRUE(events->isSelcted);
  EXPECT_NEAR(slider->value(), 0.5f, 1e-5);
  ui.reset();
}

TEST_F(InputMobileTest, AccelerometerReadsTiltOnMobileOnly) {
  InputManager* m = hub(false, true);
  auto* a = world.createObject("A")->addComponent<Accelerometer>();
  input.setAcceleration(Vec3(0.1f, 0.2f, -0.9f));
  frame();
  EXPECT_FLOAT_EQ(a->acceleration.y, 0.2f);
  m->platform_IsMobile = false;
  input.setAcceleration(Vec3(0, 0, -1));
  frame();
  EXPECT_FLOAT_EQ(a->acceleration.y, 0.2f);
}

TEST(InputRegistration, FieldsAndOperationsByExactName) {
  registerInputComponentTypes();
  struct Expected {
    const char* type;
    std::vector<std::string> fields;
    size_t operations;
  };
  const Expected all[] = {
      {"InputManager",
       {"platform_IsMobile", "platform_IsPC", "input_WightShift_Left", "input_WightShift_Right", "input_BrakeRight",
        "input_BrakeLeft", "input_Horizontal", "input_Vertical", "inputMobileScript", "acceleration", "panRight",
        "panLeft", "panUp", "panDown", "acceleratorPedal", "resetCam"},
       12},
      {"InputMobile",
       {"slider_Left", "slider_Right", "sliderEventManager_Left", "sliderEventManager_Right", "slider_Left_Selected",
        "slider_RightSelected", "sliderLeft_Value", "sliderRight_Value", "speed"},
       2},
      {"SliderEventManager", {"isSelcted"}, 0},
      {"Accelerometer", {"acceleration"}, 0},
  };
  for (const auto& e : all) {
    const TypeInfo* info = TypeRegistry::instance().find(e.type);
    ASSERT_NE(info, nullptr) << e.type;
    EXPECT_EQ(info->fields.size(), e.fields.size()) << e.type;
    for (const auto& f : e.fields) EXPECT_NE(info->field(f), nullptr) << e.type << "." << f;
    EXPECT_EQ(info->operations.size(), e.operations) << e.type;
  }
  const TypeInfo* mobile = TypeRegistry::instance().find("InputMobile");
  EXPECT_NE(mobile->operation("setSliderLeft_Selected"), nullptr);
  EXPECT_NE(mobile->operation("setSliderLeft_UnSelected"), nullptr);
}

}  // namespace
