// Flies each calibration case of the design targets headless (no wind, no thermals): 20 s of the given
// input to settle, then 10 s measured with the same input. Prints every figure beside its target and
// fails when a value with a range leaves it. Figures marked "~" are approximate targets, shown only.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/scenarios/GliderHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

struct Range {
  float lo, hi;
  bool strict = true;  // false: an approximate target, shown but not checked
};

struct Case {
  const char* name;
  Controls controls;
  std::optional<Range> airspeed, sink, glide, turnTime, bank;
  float lift = 0;  // rising air, m/s, added to the glider's height each frame as the lift components do
};

struct Measured {
  float airspeed = 0, sink = 0, glide = 0, turnTime = 0, bank = 0, stall = 0;
  float turned = 0;    // degrees of heading over the measured stretch, + to the right
  float rigPitch = 0;  // the rig base's pitch, degrees, + nose down
};

Measured fly(const Case& c) {
  GliderFlight f;
  f.place(Vec3(0, 3000, 0));
  f.set(c.controls);
  if (c.lift != 0)
    f.sim.afterFrame = [&] {
      f.gliderObject->transform().setPosition(f.position() + Vec3(0, c.lift * float(GliderFlight::kFrame), 0));
    };
  f.run(20);
  const int frames = 600;  // 10 s
  Vec3 p0 = f.position();
  float lastHeading = f.heading(), turned = 0, speed = 0, bank = 0, pitch = 0;
  for (int i = 0; i < frames; ++i) {
    f.frame();
    float h = f.heading();
    turned += deltaAngle(lastHeading, h);
    lastHeading = h;
    speed += f.glider->speed;
    bank += std::fabs(f.glider->bank);
    pitch += deltaAngle(0, f.glider->hinge1_Base->transform().localEulerAngles().x);
  }
  const float T = frames * static_cast<float>(GliderFlight::kFrame);
  Vec3 d = f.position() - p0;
  Measured m;
  m.airspeed = speed / frames;
  m.sink = -d.y / T + c.lift;  // sink through the air
  m.glide = std::sqrt(d.x * d.x + d.z * d.z) / -d.y;
  m.turnTime = std::fabs(turned) > 1 ? 360.0f * T / std::fabs(turned) : 0;
  m.bank = bank / frames;
  m.stall = f.glider->stallRatio;
  m.turned = turned;
  m.rigPitch = pitch / frames;
  return m;
}

std::string show(const char* what, float v, const std::optional<Range>& r, bool& ok) {
  char buf[160];
  if (!r) {
    std::snprintf(buf, sizeof buf, "  %-9s %7.2f", what, v);
    return buf;
  }
  bool in = v >= r->lo && v <= r->hi;
  if (r->strict && !in) ok = false;
  std::snprintf(buf, sizeof buf, "  %-9s %7.2f  target %s%.1f-%.1f%s", what, v, r->strict ? "" : "~", r->lo, r->hi,
                in ? "" : (r->strict ? "  OUT OF RANGE" : "  (off)"));
  return buf;
}

TEST(GliderCalibration, FliesLikeAnIntermediateWing) {
  const std::vector<Case> cases = {
      {"hands up (trim)", {}, Range{10.3f, 10.9f}, Range{1.1f, 1.3f}, Range{8.5f, 9.5f}, {}, {}},
      {"best glide (brakes 0.01)",
       {0.01f, 0.01f},
       Range{10.1f, 10.7f, false},
       Range{1.0f, 1.2f, false},
       Range{8.8f, 9.8f, false},
       {},
       {}},
      {"minimum sink (brakes 0.03)", {0.03f, 0.03f}, Range{8.7f, 9.7f, false}, Range{1.0f, 1.1f}, {}, {}, {}},
      {"full speed bar", {0, 0, 1}, Range{13.9f, 14.4f}, Range{2.0f, 2.5f}, Range{5.5f, 6.5f, false}, {}, {}},
      {"full brakes", {1, 1}, Range{6.5f, 7.5f}, Range{1.5f, 2.5f}, {}, {}, {}},
      {"half brake left", {0.5f, 0}, {}, Range{1.5f, 2.5f}, {}, Range{8, 14}, Range{25, 40}},
      {"half brake right", {0, 0.5f}, {}, Range{1.5f, 2.5f}, {}, Range{8, 14}, Range{25, 40}},
      // In lift the height term adds no speed, so the glider settles where the drag curve crosses zero;
      // that must be a thermalling speed, well above the stall.
      {"hands up in 3 m/s lift", {}, Range{8.5f, 10.6f}, Range{1.0f, 1.4f, false}, {}, {}, {}, 3},
      // Below about 6.7 m/s the stall ratio rises: full brakes in lift get there.
      {"full brakes in 3 m/s lift", {1, 1}, Range{4, 6.7f}, {}, {}, {}, {}, 3},
      {"weight shift left", {0, 0, 0, 1}, {}, {}, {}, Range{20, 40}, {}},
      {"weight shift right", {0, 0, 0, 0, 1}, {}, {}, {}, Range{20, 40}, {}},
  };
  bool allOk = true;
  std::string table = "\nglider calibration (steady state after 20 s, measured over 10 s)\n";
  for (const Case& c : cases) {
    Measured m = fly(c);
    bool ok = true;
    table += std::string(c.name) + "\n";
    table += show("airspeed", m.airspeed, c.airspeed, ok) + "\n";
    table += show("sink", m.sink, c.sink, ok) + "\n";
    if (!c.turnTime && c.lift == 0) table += show("glide", m.glide, c.glide, ok) + "\n";
    if (c.turnTime) {
      table += show("360 s", m.turnTime, c.turnTime, ok) + (m.turned < 0 ? "  (left)" : "  (right)") + "\n";
      // Left controls turn left (heading decreasing), right ones right.
      const bool left = c.controls.leftBrake > 0 || c.controls.shiftLeft > 0;
      EXPECT_EQ(m.turned < 0, left) << c.name;
    }
    if (c.bank || c.turnTime) table += show("bank", m.bank, c.bank, ok) + "\n";
    table += show("rig pitch", m.rigPitch, {}, ok) + "\n";
    if (c.controls.leftBrake >= 1) table += show("stall", m.stall, {}, ok) + "\n";
    allOk = allOk && ok;
    EXPECT_TRUE(ok) << c.name;
  }
  std::printf("%s\n", table.c_str());
  EXPECT_TRUE(allOk);
}

// The rig's character: a released brake swings back through level like a pendulum and settles; the
// speed bar pitches the wing down; weight shift banks flatter than a brake.
TEST(GliderRig, ControlsSwingTheRigAndReleasedOnesSettle) {
  GliderFlight f;
  f.place(Vec3(0, 3000, 0));
  f.set({0.5f, 0});
  f.run(8);
  const float held = f.glider->bank;
  EXPECT_GT(held, 20);  // left bank: the roll angle is positive
  f.set({});
  float lowest = held, last = 0;
  for (int i = 0; i < 600; ++i) {
    f.frame();
    lowest = std::min(lowest, f.glider->bank);
    last = f.glider->bank;
  }
  EXPECT_LT(lowest, -0.5f);          // swung through level
  EXPECT_LT(std::fabs(last), 1.0f);  // and settled
  EXPECT_NEAR(f.glider->speed, 10.6f, 0.3f);

  f.set({0, 0, 1});
  f.run(5);
  const float pitch = deltaAngle(0, f.gliderObject->transform().localEulerAngles().x);
  EXPECT_GT(pitch, 2);             // nose down
  EXPECT_GT(f.glider->speed, 12);  // on its way from 10.6 toward 14

  GliderFlight g;
  g.place(Vec3(0, 3000, 0));
  g.set({0, 0, 0, 1});
  g.run(10);
  EXPECT_GT(g.glider->bank, 3);
  EXPECT_LT(g.glider->bank, held / 2);
}

}  // namespace
