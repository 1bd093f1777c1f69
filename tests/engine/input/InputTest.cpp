/*
 * Drives an Input object by hand, with no World and no devices: tests set keys, buttons, gamepad
 * axes and mouse motion, step time with update(), and read axes and edges back. Keys move an axis
 * gradually, so their effect needs update(); gamepad, mouse and override values show in the next
 * getAxis() without it. The frame() helper runs update() and then beginFrame(), after which key
 * and button edges, mouse motion and scroll are gone. The last tests read axis settings from
 * files, good and broken.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/input/Input.hpp"
#include "engine/loop/Log.hpp"

using namespace zl;

namespace {

// The numbers are rates per second: a sensitivity of 3 takes the axis from 0 to 1 in 1/3 s while a
// key is held, and gravity takes it back after release. Only keys are bound here; tests add a
// gamepad axis where they need one.
AxisDef keyAxis(float sensitivity, float gravity, bool snap = true) {
  AxisDef d;
  d.name = "Horizontal";
  d.negative = Key::LeftArrow;
  d.positive = Key::RightArrow;
  d.altPositive = Key::D;
  d.sensitivity = sensitivity;
  d.gravity = gravity;
  d.snap = snap;
  return d;
}

// One frame as the InputSystem runs it.
void frame(Input& in, double dt) {
  // Input set before this call can be read until it: tests look at an edge first and then call
  // frame() to see it gone.
  in.update(dt);
  in.beginFrame();
}

std::string writeTemp(const std::string& name, const std::string& text) {
  auto p = std::filesystem::temp_directory_path() / ("zl_input_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream(p) << text;
  return p.string();
}

}  // namespace

TEST(InputKeys, HeldKeyRampsBySensitivityAndGravityReturnsIt) {
  Input in;
  in.defineAxis(keyAxis(3, 2));
  in.setKey(Key::RightArrow, true);
  int frames = 0;
  // The limit of 100 keeps a stuck axis from looping forever. Each step adds 0.03, so 33 steps
  // reach 0.99 and the 34th is cut to 1.
  while (in.getAxis("Horizontal") < 1.0f && frames < 100) {
    in.update(0.01);
    ++frames;
  }
  EXPECT_EQ(frames, 34);  // 1 / 3 s at 0.01 s per frame
  in.update(1.0);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1.0f);  // never past full travel
  in.setKey(Key::RightArrow, false);
  in.update(0.25);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.5f, 1e-6);
  in.update(0.25);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0.0f);
  in.update(0.25);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0.0f);  // gravity stops at rest
}

TEST(InputKeys, SnapJumpsThroughZeroAndOppositeKeysCancel) {
  for (bool snap : {true, false}) {
    Input in;
    in.defineAxis(keyAxis(2, 1, snap));
    in.setKey(Key::RightArrow, true);
    in.update(0.5);  // +1
    in.setKey(Key::RightArrow, false);
    in.setKey(Key::LeftArrow, true);
    in.update(0.1);
    // Sensitivity 2 over 0.1 s moves the axis by 0.2: with snap it starts again from 0 and gets to
    // -0.2, without snap it comes down from 1 to 0.8.
    EXPECT_NEAR(in.getAxis("Horizontal"), snap ? -0.2f : 0.8f, 1e-6) << "snap " << snap;
  }
  Input in;
  in.defineAxis(keyAxis(2, 1));
  in.setKey(Key::D, true);  // the alternative key drives the axis too
  in.update(0.25);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.5f, 1e-6);
  in.setKey(Key::LeftArrow, true);  // both directions: the value falls back by gravity
  // Opposite keys count as none held, so gravity of 1 takes 0.25 off the 0.5.
  in.update(0.25);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.25f, 1e-6);
}

TEST(InputKeys, WentDownAndUpLastOneFrame) {
  Input in;
  in.setKey(Key::Escape, true);
  EXPECT_TRUE(in.getKeyDown(Key::Escape));
  EXPECT_TRUE(in.getKey(Key::Escape));
  in.setKey(Key::Escape, true);  // a repeat while held is no new press
  frame(in, 0.02);
  EXPECT_FALSE(in.getKeyDown(Key::Escape));
  EXPECT_TRUE(in.getKey(Key::Escape));
  in.setKey(Key::Escape, false);
  EXPECT_TRUE(in.getKeyUp(Key::Escape));
  EXPECT_FALSE(in.getKey(Key::Escape));
  frame(in, 0.02);
  EXPECT_FALSE(in.getKeyUp(Key::Escape));

  // A tap shorter than a frame still reports both edges in that frame.
  in.setMouseButton(1, true);
  in.setMouseButton(1, false);
  EXPECT_TRUE(in.getMouseButtonDown(1));
  EXPECT_TRUE(in.getMouseButtonUp(1));
  EXPECT_FALSE(in.getMouseButton(1));
  frame(in, 0.02);
  EXPECT_FALSE(in.getMouseButtonDown(1));
  EXPECT_FALSE(in.getMouseButtonUp(1));

  // Out-of-range keys and buttons are ignored, not written past the end.
  in.setKey(Key::Count, true);
  in.setMouseButton(7, true);
  EXPECT_FALSE(in.getKey(Key::Count));
  EXPECT_FALSE(in.getMouseButton(7));
}

TEST(InputKeys, ReleaseAllReportsEachHeldKeyUpOnce) {
  Input in;
  in.setKey(Key::W, true);
  in.setMouseButton(1, true);
  frame(in, 0.02);
  in.releaseAll();
  EXPECT_TRUE(in.getKeyUp(Key::W));
  EXPECT_TRUE(in.getMouseButtonUp(1));
  EXPECT_FALSE(in.getKeyUp(Key::S));
  EXPECT_FALSE(in.getKey(Key::W));
}

TEST(InputGamepad, DeadZoneReadsZeroAndTheRestIsRescaled) {
  struct Case {
    GamepadAxis axis;
    float raw;
    bool invert, half;
    float deadZone;
    float expect;
  };
  // The dead zone is cut off and the rest stretched back to full travel: (0.595 - 0.19) / (1 -
  // 0.19) = 0.5, and for the trigger (0.525 - 0.05) / (1 - 0.05) = 0.5. A value right at the edge,
  // -0.19, still reads 0. Inversion comes before the half is chosen, so an inverted -0.8 survives
  // as 0.8.
  const Case cases[] = {
      {GamepadAxis::LeftX, 0.10f, false, false, 0.19f, 0.0f},
      {GamepadAxis::LeftX, -0.19f, false, false, 0.19f, 0.0f},
      {GamepadAxis::LeftX, 0.595f, false, false, 0.19f, 0.5f},
      {GamepadAxis::LeftX, -0.595f, false, false, 0.19f, -0.5f},
      {GamepadAxis::LeftX, 1.0f, false, false, 0.19f, 1.0f},
      {GamepadAxis::LeftX, 3.0f, false, false, 0.19f, 1.0f},  // raw values beyond the stick are clamped
      {GamepadAxis::LeftY, -0.595f, true, false, 0.19f, 0.5f},
      {GamepadAxis::RightX, -0.8f, false, true, 0.0f, 0.0f},  // the other half of a lever reads 0
      {GamepadAxis::RightX, -0.8f, true, true, 0.0f, 0.8f},
      {GamepadAxis::TriggerLeft, 0.04f, false, false, 0.05f, 0.0f},
      {GamepadAxis::TriggerLeft, -0.5f, false, false, 0.0f, 0.0f},  // triggers never go negative
      {GamepadAxis::TriggerRight, 0.525f, false, false, 0.05f, 0.5f},
  };
  for (const Case& c : cases) {
    Input in;
    AxisDef d;
    d.name = "Pad";
    d.gamepadAxis = static_cast<int>(c.axis);
    d.invertGamepad = c.invert;
    d.gamepadPositiveHalf = c.half;
    d.deadZone = c.deadZone;
    in.defineAxis(d);
    in.setGamepadAxis(c.axis, c.raw);
    EXPECT_NEAR(in.getAxis("Pad"), c.expect, 1e-5) << gamepadAxisName(c.axis) << " raw " << c.raw;
  }
}

TEST(InputGamepad, StrongestDeviceWinsOnASharedAxis) {
  Input in;
  AxisDef d = keyAxis(1, 1);
  d.gamepadAxis = static_cast<int>(GamepadAxis::LeftX);
  d.deadZone = 0;
  in.defineAxis(d);
  in.setKey(Key::RightArrow, true);
  in.update(0.3);
  in.setGamepadAxis(GamepadAxis::LeftX, -0.6f);
  // The larger magnitude wins and keeps its sign: -0.6 beats the key's 0.3, then 0.3 beats 0.1.
  // The values are not added.
  EXPECT_NEAR(in.getAxis("Horizontal"), -0.6f, 1e-6);
  in.setGamepadAxis(GamepadAxis::LeftX, 0.1f);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.3f, 1e-6);
}

TEST(InputMouse, MotionAxesFollowTheFrameDeltaUnclamped) {
  Input in;
  AxisDef x, y, wheel;
  x.name = "Mouse X", x.mouseAxis = 0, x.mouseSensitivity = 0.1f;
  y.name = "Mouse Y", y.mouseAxis = 1, y.mouseSensitivity = 0.1f;
  wheel.name = "Wheel", wheel.mouseAxis = 2, wheel.mouseSensitivity = 1;
  in.defineAxis(x), in.defineAxis(y), in.defineAxis(wheel);
  in.setMousePosition({500, 300});  // the first position is no movement
  EXPECT_EQ(in.mouseDelta(), Vec2(0, 0));
  in.setMousePosition({530, 280});
  // Relative motion adds to the frame's delta but not to the position: x is 30 + 10 = 40, times
  // 0.1 gives 4, while the pointer stays at 530.
  in.addMouseDelta({10, 0});
  in.addScroll(2);
  EXPECT_NEAR(in.getAxis("Mouse X"), 4.0f, 1e-5);
  EXPECT_NEAR(in.getAxis("Mouse Y"), -2.0f, 1e-5);
  EXPECT_FLOAT_EQ(in.getAxis("Wheel"), 2.0f);
  EXPECT_EQ(in.mousePosition(), Vec2(530, 280));
  frame(in, 0.02);
  EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(in.mouseScrollDelta(), 0.0f);
}

TEST(InputAxes, OverrideWinsUntilClearedAndUnknownAxisReadsZero) {
  Log::setQuiet(true);
  Input in;
  in.defineAxis(keyAxis(3, 3));
  in.overrideAxis("Horizontal", -0.4f);
  in.setKey(Key::RightArrow, true);
  // The key goes on ramping beneath the override, to 1 within this second, which is why clearing
  // the override shows 1.0 at once, with no further update().
  in.update(1);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.4f);
  in.clearAxisOverride("Horizontal");
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(in.getAxis("Horizonal"), 0.0f);
  EXPECT_FALSE(in.hasAxis("Horizonal"));
}

// An axis read by its place reads what reading it by name gives, through keys, the gamepad, an
// override and a redefinition; a name that is no axis has no place.
TEST(InputAxes, ReadByItsPlaceAnAxisReadsWhatItsNameGives) {
  Input in;
  AxisDef h = keyAxis(2, 2);
  h.gamepadAxis = static_cast<int>(GamepadAxis::LeftX);
  in.defineAxis(h);
  AxisDef v = keyAxis(2, 2);
  v.name = "Vertical";
  in.defineAxis(v);
  const int place = in.axisIndex("Horizontal");
  ASSERT_EQ(place, 0);
  EXPECT_EQ(in.axisIndex("Vertical"), 1);
  EXPECT_EQ(in.axisIndex("Nope"), -1);
  // The -1 that axisIndex() gives for an unknown name can be passed straight on and reads as 0.
  EXPECT_EQ(in.getAxis(-1), 0.0f);
  // The steps build on each other in one Input. Negative zero is among them because it equals 0
  // under ==, so only the comparison of bits below can tell whether the sign got lost.
  const std::function<void()> steps[] = {
      [&] { in.setKey(Key::RightArrow, true), in.update(0.2); },
      [&] { in.setGamepadAxis(GamepadAxis::LeftX, -0.9f); },
      [&] { in.overrideAxis("Vertical", 0.3f); },  // another axis's override
      [&] { in.overrideAxis("Horizontal", -0.0f); },
      [&] { in.clearAxisOverride("Horizontal"); },
      [&] { in.defineAxis(keyAxis(5, 5, false)), in.update(0.1); },  // defined again: same place
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    // Whoever holds a place may go on using it: the last step defines Horizontal again, without
    // its gamepad binding, and the place must not move.
    EXPECT_EQ(in.axisIndex("Horizontal"), place);
    const float byName = in.getAxis("Horizontal"), byPlace = in.getAxis(place);
    EXPECT_EQ(std::bit_cast<uint32_t>(byPlace), std::bit_cast<uint32_t>(byName)) << "step " << i;
  }
}

TEST(InputKeys, NamesRoundTripAndAcceptCommonSpellings) {
  // Starts at 1 to pass over the enum's zero value. A key added before Count is covered here at
  // once, and needs a name that leads back to it.
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    Key k = static_cast<Key>(i);
    EXPECT_EQ(keyFromName(keyName(k)), k) << keyName(k);
  }
  // Case, spaces and underscores make no difference, and an arrow key answers to its short name; a
  // name that is no key gives Key::None and no exception.
  EXPECT_EQ(keyFromName("Left Shift"), Key::LeftShift);
  EXPECT_EQ(keyFromName("left_shift"), Key::LeftShift);
  EXPECT_EQ(keyFromName("UP"), Key::UpArrow);
  EXPECT_EQ(keyFromName("F11"), Key::F11);
  EXPECT_EQ(keyFromName("escape"), Key::Escape);
  EXPECT_EQ(keyFromName("leftshiftt"), Key::None);
  EXPECT_EQ(keyFromName(""), Key::None);
}

TEST(InputAxes, ShippedSettingsDefineEveryNamedAxis) {
  Input in;
  in.loadAxes(std::string(ZEPHLAN_ASSETS_DIR) + "/input/axes.json");
  for (const char* name :
       {"Vertical", "Horizontal", "Left_Brake", "Right_Brake", "Left", "Right", "Mouse X", "Mouse Y"})
    EXPECT_TRUE(in.hasAxis(name)) << name;
  // Brakes and weight shift are 0..1 levers: a trigger or the stick's far side never reads negative.
  in.setGamepadAxis(GamepadAxis::RightX, 1.0f);
  // One stick direction must move one lever only: full right gives Right 1 and leaves Left at 0.
  EXPECT_FLOAT_EQ(in.getAxis("Right"), 1.0f);
  EXPECT_FLOAT_EQ(in.getAxis("Left"), 0.0f);
  in.setGamepadAxis(GamepadAxis::LeftY, -1.0f);  // stick pushed forward
  // The stick reports forward as -1, so the shipped Vertical axis has to invert it.
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 1.0f);
}

TEST(InputAxes, BadSettingsFailNamingFileAndEntry) {
  struct Case {
    const char* text;
    const char* expect;
  };
  // A dead zone of 1 is refused: the rescaling would divide by 1 - 1 = 0.
  const Case cases[] = {
      {R"({"axes": [{"name": "Vertical", "positive": "upp"}]})",
       "axis 'Vertical' (entry 0): field 'positive': unknown key 'upp'"},
      {R"({"axes": [{"positive": "up"}]})", "entry 0: an axis needs a \"name\""},
      {R"({"axes": [{"name": "A", "positive": "a"}, {"name": "B", "positive": "b", "deadZone": 1}]})",
       "axis 'B' (entry 1): field 'deadZone': must lie in [0"},
      {R"({"axes": [{"name": "A", "positive": "a", "sensitivity": -1}]})", "field 'sensitivity': must lie in"},
      {R"({"axes": [{"name": "A", "positive": "a"}, {"name": "A", "negative": "b"}]})",
       "axis 'A' (entry 1): defined twice"},
      {R"({"axes": [{"name": "A", "gamepadAxis": "leftz"}]})", "field 'gamepadAxis': expected one of"},
      {R"({"axes": [{"name": "A", "mouseAxis": 0}]})", "field 'mouseAxis': expected \"x\", \"y\" or \"wheel\""},
      {R"({"axes": [{"name": "A", "positiv": "a"}]})", "unknown field 'positiv'"},
      {R"({"axes": [{"name": "A"}]})", "binds no key, gamepad axis or mouse axis"},
      {R"({"axis": []})", "expected {\"axes\": [ ... ]}"},
      {R"({"axes": [)", "not valid JSON"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = writeTemp("bad" + std::to_string(n++) + ".json", c.text);
    Input in;
    AxisDef keep = keyAxis(3, 3);
    keep.name = "A";
    // The Input starts with an axis A of its own, bound to the right arrow. Some of the files hold
    // a valid A before the broken entry, so applying entries as they are read would swap this
    // one's key and show up below.
    in.defineAxis(keep);
    try {
      in.loadAxes(path);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const std::runtime_error& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      EXPECT_NE(what.find(c.expect), std::string::npos) << what;
    }
    // A broken file leaves the axes as they were.
    ASSERT_EQ(in.axes().size(), 1u);
    EXPECT_EQ(in.axes()[0].positive, Key::RightArrow);
  }
  try {
    Input().loadAxes("/nonexistent/axes.json");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/axes.json: cannot open"), std::string::npos);
  }
}
