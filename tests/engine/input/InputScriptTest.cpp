/*
 * Feeds scripted input events to a World through installInput and checks what components read from
 * the Input service in each frame. A Rig writes the axes and the script to temporary files,
 * installs the input and adds a Probe; run() then gives the Probe a lambda and steps the world, so
 * the lambda sees the values as a component's onUpdate does. Frames last 0.02 s and are counted
 * from 1, which ties a script's seconds to frame numbers. The loader tests call InputScript::load
 * directly and check the error text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/input/InputInstallation.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/scene/World.hpp"

using namespace zl;

namespace {

// The process id keeps test processes that run at the same time from overwriting each other's
// files. The unnamed stream is closed at the end of its statement, so the text is written out
// before the path is returned.
std::string writeTemp(const std::string& name, const std::string& text) {
  auto p = std::filesystem::temp_directory_path() / ("zl_inputscript_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream(p) << text;
  return p.string();
}

// Sensitivity and gravity of 3 per second give full travel in 1/3 s, or 0.06 per frame. There is
// no Vertical axis here, so a script that drives one has to work without a definition.
const char* kAxes = R"({"axes": [
  {"name": "Horizontal", "negative": "a", "positive": "d", "sensitivity": 3, "gravity": 3},
  {"name": "Mouse X", "mouseAxis": "x", "mouseSensitivity": 0.1}]})";

// Reads the Input service in each frame call, as flight components do.
struct Probe : Component {
  std::function<void(Input&, uint64_t)> onFrame;
  // An empty onFrame would throw here, so run() sets it before the first frame; the service must
  // be installed too, since its pointer is used unchecked.
  void onUpdate() override { onFrame(*world().service<Input>(), world().time.frameCount); }
};

struct Rig {
  World world;
  std::unique_ptr<InputInstallation> input;
  Probe* probe = nullptr;
  Rig(const std::string& script, bool mobile = false) {
    InputOptions o;
    o.axesPath = writeTemp("axes.json", kAxes);
    o.scriptPath = writeTemp("script.json", script);
    o.mobileEmulation = mobile;
    input = installInput(world, o);
    probe = world.createObject("probe")->addComponent<Probe>();
  }
  ~Rig() { input.reset(); }
  void run(int frames, std::function<void(Input&, uint64_t)> f) {
    probe->onFrame = std::move(f);
    for (int i = 0; i < frames; ++i) world.frame(0.02);
  }
};

}  // namespace

TEST(InputScript, KeyHeldHalfASecondRampsTheAxisBySensitivity) {
  Rig rig(R"({"events": [{"t": 0, "key": "d", "hold": 0.5}]})");
  uint64_t full = 0, held = 0, up = 0;
  // Frame numbers start at 1, so 42 frames need 43 entries and entry 0 stays unused.
  std::vector<float> values(43);
  rig.run(42, [&](Input& in, uint64_t f) {
    values[f] = in.getAxis("Horizontal");
    if (!full && values[f] >= 1.0f) full = f;
    if (in.getKey(Key::D)) ++held;
    if (in.getKeyUp(Key::D)) up = f;
  });
  EXPECT_NEAR(values[1], 0.06f, 1e-6);  // the first frame already moves by 3 x 0.02
  EXPECT_EQ(full, 17u);                 // 1/3 s of holding: the 17th frame of 0.02 s
  EXPECT_EQ(held, 25u);                 // 0.5 s
  EXPECT_EQ(up, 26u);
  EXPECT_NEAR(values[26], 0.94f, 1e-5);  // gravity brings it back at the same rate
  // Sixteen steps down from 1 leave 0.04; the 17th, in frame 42, would pass zero and stops there.
  EXPECT_GT(values[41], 0.0f);
  EXPECT_FLOAT_EQ(values[42], 0.0f);
}

TEST(InputScript, EventsApplyAtTheirFrames) {
  // Events need not stand in time order: frame 3 is listed after 0.1 s, which is frame 5. The axis
  // holds for 0.2 s, ten frames, so it reads 0.6 in frames 5 to 14; the pointer events at 0.2,
  // 0.22 and 0.24 s fall in frames 10, 11 and 12.
  Rig rig(R"({"comment": "timing", "events": [
    {"t": 0.1, "axis": "Horizontal", "value": 0.6, "duration": 0.2},
    {"frame": 3, "key": "y"},
    {"t": 0.2, "pointer": "down", "x": 100, "y": 50, "button": 1},
    {"t": 0.22, "pointer": "move", "x": 130, "y": 50},
    {"t": 0.24, "pointer": "up", "x": 130, "y": 60, "button": 1},
    {"frame": 6, "mouse": [20, 0]},
    {"frame": 7, "scroll": -1},
    {"frame": 8, "gamepad": "lefttrigger", "value": 0.7},
    {"frame": 9, "tilt": [0.25, 0, -0.97]},
    {"frame": 9, "attitude": [0, 90, 0]}
  ]})");
  rig.run(20, [&](Input& in, uint64_t f) {
    float h = in.getAxis("Horizontal");
    EXPECT_FLOAT_EQ(h, f < 5 || f >= 15 ? 0.0f : 0.6f) << "frame " << f;
    // Without a hold the key is a tap: down in its frame, up in the next.
    EXPECT_EQ(in.getKeyDown(Key::Y), f == 3) << "frame " << f;
    EXPECT_EQ(in.getKeyUp(Key::Y), f == 4) << "frame " << f;
    EXPECT_EQ(in.getMouseButtonDown(1), f == 10) << "frame " << f;
    EXPECT_EQ(in.getMouseButtonUp(1), f == 12) << "frame " << f;
    if (f == 11) {
      EXPECT_EQ(in.mouseDelta(), Vec2(30, 0));
    }
    if (f >= 12) {
      EXPECT_EQ(in.mousePosition(), Vec2(130, 60));
    }
    if (f == 6) {
      // Motion of 20 times the mouse sensitivity of 0.1; a motion axis may go past 1 and lasts one
      // frame.
      EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 2.0f);
    }
    if (f == 7) {
      EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 0.0f);
    }
    EXPECT_FLOAT_EQ(in.mouseScrollDelta(), f == 7 ? -1.0f : 0.0f) << "frame " << f;
    if (f >= 8) {
      EXPECT_FLOAT_EQ(in.gamepadAxis(GamepadAxis::TriggerLeft), 0.7f);
    }
    if (f >= 9) {
      EXPECT_EQ(in.acceleration(), Vec3(0.25f, 0, -0.97f));
      EXPECT_NEAR(eulerFromQuat(in.gyroAttitude()).y, 90.0f, 1e-3);
      EXPECT_TRUE(in.gyroEnabled);
    }
  });
  EXPECT_TRUE(rig.input->script()->finished());
}

// Axes are in [-1, 1] wherever a value comes from: a script's huge value holds the axis at its end.
TEST(InputScript, AxisValuesAreClampedWhereTheyEnter) {
  Rig rig(R"({"events": [{"frame": 1, "axis": "Horizontal", "value": 1e30},
                         {"frame": 2, "axis": "Horizontal", "value": -1e30},
                         {"frame": 3, "axis": "Vertical", "value": 1.5},
                         {"frame": 4, "axis": "Vertical", "value": -0.25}]})");
  std::vector<float> h, v;
  rig.run(4, [&](Input& in, uint64_t) {
    h.push_back(in.getAxis("Horizontal"));
    v.push_back(in.getAxis("Vertical"));
  });
  // An axis event without a duration holds until the next one for that axis, so frame 4 still
  // reads the -1 of frame 2. Vertical reads 0 until its first event.
  EXPECT_EQ(h, (std::vector<float>{1, -1, -1, -1}));
  EXPECT_EQ(v, (std::vector<float>{0, 0, 1, -0.25f}));
}

TEST(InputScript, TapRepeatedNextFrameGoesDownAgain) {
  // A bare array of events is accepted too. The first tap's release and the second press both fall
  // in frame 3, and the press must still count as new.
  Rig rig(R"([{"frame": 2, "key": "t"}, {"frame": 3, "key": "t"}])");
  std::vector<uint64_t> downs;
  rig.run(6, [&](Input& in, uint64_t f) {
    if (in.getKeyDown(Key::T)) downs.push_back(f);
  });
  EXPECT_EQ(downs, (std::vector<uint64_t>{2, 3}));
}

TEST(InputScript, BadScriptsFailNamingFileAndEvent) {
  struct Case {
    const char* text;
    const char* expect;
  };
  // Each expected text is only a part of the message. 1e39 and -1e300 are finite as doubles but
  // too large for a float, and have to be refused as not finite.
  const Case cases[] = {
      {R"({"events": [{"t": 1, "key": "w"}, {"t": 2, "key": "shiftt"}]})",
       "event 1: field 'key': unknown key 'shiftt'"},
      {R"({"events": [{"key": "w"}]})", "event 0: give exactly one of \"t\" (seconds) or \"frame\""},
      {R"({"events": [{"t": 1, "frame": 2, "key": "w"}]})", "give exactly one of"},
      {R"({"events": [{"t": -1, "key": "w"}]})", "field 't': must not be negative"},
      {R"({"events": [{"frame": 0, "key": "w"}]})", "expected a frame number from 1"},
      {R"({"events": [{"t": 1, "axis": "Vertical"}]})", "event 0: needs \"value\""},
      {R"({"events": [{"t": 1, "axis": "Vertical", "value": 1, "hold": 2}]})", "field 'hold' does not belong"},
      {R"({"events": [{"t": 1, "key": "w", "hold": 0}]})", "field 'hold': must be more than 0 seconds"},
      {R"({"events": [{"t": 1, "pointer": "click", "x": 1, "y": 2}]})", "expected \"move\", \"down\" or \"up\""},
      {R"({"events": [{"t": 1, "pointer": "down", "x": 1}]})", "needs \"y\""},
      {R"({"events": [{"t": 1, "tilt": [1, 2]}]})", "field 'tilt': expected an array of 3 numbers"},
      {R"({"events": [{"t": 1, "tilt": [1e39, 0, -1]}]})", "field 'tilt': expected finite numbers"},
      {R"({"events": [{"t": 1, "mouse": [0, -1e300]}]})", "field 'mouse': expected finite numbers"},
      {R"({"events": [{"t": 1, "attitude": [0, 0, 0, 0]}]})", "a quaternion must not be zero"},
      {R"({"events": [{"t": 1, "gamepad": "stick", "value": 1}]})", "unknown gamepad axis 'stick'"},
      {R"({"events": [{"t": 1}]})", "needs exactly one of"},
      {R"({"events": [{"t": 1, "key": "w", "axis": "Vertical"}]})", "needs exactly one of"},
      {R"({"event": []})", "unknown key 'event'"},
      {R"({"events": [)", "not valid JSON"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = writeTemp("bad" + std::to_string(n++) + ".json", c.text);
    try {
      InputScript::load(path);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const InputScriptError& e) {
      std::string what = e.what();
      // This rfind can match only at position 0, so the message must begin with the path.
      EXPECT_EQ(what.rfind(path, 0), 0u) << what;
      EXPECT_NE(what.find(c.expect), std::string::npos) << what;
    }
  }
}

// A value nested far too deep for a message to write out: a short error, not a stack overflow.
TEST(InputScript, DeepValueGivesAShortError) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "[";
  for (int i = 0; i < 100000; ++i) deep += "]";
  const std::string path = writeTemp("deep.json", R"({"events": [{"t": 1, "tilt": )" + deep + "}]}");
  try {
    InputScript::load(path);
    ADD_FAILURE() << "no error";
  } catch (const InputScriptError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("event 0: field 'tilt'"), std::string::npos) << what.substr(0, 300);
    // The 200 characters allowed beyond the path leave no room for the 200000 brackets.
    EXPECT_LT(what.size(), path.size() + 200) << what.substr(0, 300);
  }
}

TEST(InputDeviceEmulation, KeysTiltTheDeviceAndItSpringsBackLevel) {
  // Rolling right for 0.5 s at 60 degrees per second: x = sin 30 = 0.5, full weight shift.
  Rig rig(R"({"events": [{"t": 0, "key": "2", "hold": 0.5}, {"t": 1.5, "tilt": [-0.3, 0, -0.95]}]})", true);
  std::vector<Vec3> accel(101);
  rig.run(100, [&](Input& in, uint64_t f) {
    accel[f] = in.acceleration();
    EXPECT_TRUE(in.gyroEnabled);
  });
  // Frame 25 is the last with the key held: 25 x 0.02 s x 60 degrees per second is 30 degrees, and
  // the vector keeps length 1, so z is -cos 30.
  EXPECT_NEAR(accel[25].x, 0.5f, 1e-4);
  EXPECT_NEAR(accel[25].z, -std::sqrt(0.75f), 1e-4);
  EXPECT_NEAR(accel[50].x, 0.0f, 1e-4);  // let go at frame 26: back to level half a second later
  EXPECT_NEAR(accel[50].z, -1.0f, 1e-4);
  EXPECT_EQ(accel[100], Vec3(-0.3f, 0, -0.95f));  // a script's tilt holds while no key moves the device
  auto* emu = rig.input->emulator();
  ASSERT_NE(emu, nullptr);
  emu->yaw = 90;
  EXPECT_NEAR(glm::length(emu->attitude() * Vec3(1, 0, 0) - Vec3(0, 1, 0)), 0.0f, 1e-5);  // turned about the vertical
}

TEST(InputScript, ShippedExampleReads) {
  auto s = InputScript::load(std::string(ZEPHLAN_ASSETS_DIR) + "/input/scripts/example.json");
  EXPECT_EQ(s.events().size(), 7u);
}

TEST(InputSystemInstall, ServiceIsRegisteredAndRemovedWithTheInstallation) {
  World world;
  InputOptions o;
  o.axesPath = writeTemp("axes2.json", kAxes);
  {
    auto in = installInput(world, o);
    EXPECT_EQ(world.service<Input>(), &in->input());
    EXPECT_EQ(in->script(), nullptr);
    world.frame(0.02);
  }
  EXPECT_EQ(world.service<Input>(), nullptr);
  world.frame(0.02);  // the system is gone too: no call into freed memory
  // The axes file is still good, so only the missing script can cause the throw.
  o.scriptPath = "/nonexistent/script.json";
  EXPECT_THROW(installInput(world, o), InputScriptError);
}
