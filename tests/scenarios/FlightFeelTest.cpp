// How the glider answers the pilot in the real flight scene: a steering key ramps its brake in over
// about a second and out again, so a tap is a small correction and a held key a committed turn that
// winds up into a spiral only when held for many seconds; a gamepad stick pulls its brake at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/math/Rotation.hpp"
#include "input/InputManager.hpp"
#include "tests/scenarios/SunValleyHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

struct Sample {
  double t;
  float brakeLeft, brakeRight, turned, bank, sink, speed, height;
};

// Flies `seconds` high above the valley with the scripted `events`, one sample a frame. `turned` is the
// heading change since the start, + to the right; `sink` is the height lost over the last frame, m/s.
std::vector<Sample> fly(const nlohmann::json& events, double seconds, const char* name) {
  SunValleyFlight f(writeInputScript(::testing::TempDir(), name, events));
  f.moveGlider(f.valley->landingFieldCenter + Vec3(0, 2500, 0), 180);
  auto* controls = f.hub->object().getComponent<InputManager>();
  std::vector<Sample> trace;
  f.frame();  // the glider takes the heading of its rig in its first frame
  float heading = f.gliderObject->transform().eulerAngles().y, turned = 0, y = f.position().y;
  while (f.time() < seconds - SunValleyFlight::kFrame / 2) {
    f.frame();
    const float h = f.gliderObject->transform().eulerAngles().y;
    turned += deltaAngle(heading, h);
    heading = h;
    const float sink = (y - f.position().y) / float(SunValleyFlight::kFrame);
    y = f.position().y;
    trace.push_back({f.time(), controls->input_BrakeLeft, controls->input_BrakeRight, turned, f.glider->bank, sink,
                     f.glider->speed, y});
    EXPECT_FALSE(f.glider->onGround);
  }
  return trace;
}

const Sample& at(const std::vector<Sample>& trace, double t) {
  return *std::min_element(trace.begin(), trace.end(),
                           [&](const Sample& a, const Sample& b) { return std::fabs(a.t - t) < std::fabs(b.t - t); });
}

// The largest value of `field` between two times.
template <typename F>
float peak(const std::vector<Sample>& trace, double from, double to, F field) {
  float m = -1e9f;
  for (const Sample& s : trace)
    if (s.t >= from && s.t <= to) m = std::max(m, field(s));
  return m;
}

TEST(SteeringKeys, ATapCorrectsTheHeadingAndAHeldKeyCommitsToATurn) {
  const auto straight = fly(nlohmann::json::array(), 14, "straight");
  const auto tap = fly({{{"t", 2.0}, {"key", "right"}, {"hold", 0.3}}}, 14, "tap");
  const auto held = fly({{{"t", 2.0}, {"key", "left"}, {"hold", 3.0}}}, 14, "held");

  EXPECT_NEAR(straight.back().turned, 0, 0.5f);
  std::printf(
      "over 14 s: a 0.3 s tap turns %.1f deg and costs %.1f m; a 3 s hold turns %.1f deg, costs %.1f m, "
      "peak bank %.1f deg, peak sink %.1f m/s\n",
      tap.back().turned, straight.back().height - tap.back().height, held.back().turned,
      straight.back().height - held.back().height, peak(held, 0, 14, [](auto& s) { return std::fabs(s.bank); }),
      peak(held, 0, 14, [](auto& s) { return s.sink; }));

  // A tap: the brake reaches about a third of its travel and is gone half a second later.
  EXPECT_NEAR(peak(tap, 0, 14, [](auto& s) { return s.brakeRight; }), 0.3f, 0.05f);
  EXPECT_EQ(at(tap, 2.7).brakeRight, 0);
  EXPECT_EQ(peak(tap, 0, 14, [](auto& s) { return s.brakeLeft; }), 0);
  // A few degrees to the right, a gentle bank, and hardly any height lost for it.
  EXPECT_GT(tap.back().turned, 2);
  EXPECT_LT(tap.back().turned, 12);
  EXPECT_LT(peak(tap, 0, 14, [](auto& s) { return std::fabs(s.bank); }), 8);
  EXPECT_LT(straight.back().height - tap.back().height, 1.5f);

  // A held key: the brake ramps to full over a second and back out over another after release.
  EXPECT_NEAR(at(held, 2.5).brakeLeft, 0.5f, 0.05f);
  EXPECT_NEAR(at(held, 3.0).brakeLeft, 1.0f, 0.05f);
  EXPECT_NEAR(at(held, 5.5).brakeLeft, 0.5f, 0.05f);
  EXPECT_EQ(at(held, 6.1).brakeLeft, 0);
  // The bank builds over about two seconds, the turn is committed (well over a quarter turn to the left),
  // it is a steep turn rather than a dive, and the wing is level again a few seconds after release.
  EXPECT_LT(std::fabs(at(held, 3.0).bank), 25);
  EXPECT_GT(std::fabs(at(held, 4.5).bank), 30);
  EXPECT_LT(held.back().turned, -100);
  EXPECT_GT(held.back().turned, -270);
  EXPECT_LT(peak(held, 0, 14, [](auto& s) { return s.sink; }), 6);
  EXPECT_LT(peak(held, 0, 14, [](auto& s) { return s.speed; }), 14);
  EXPECT_LT(std::fabs(held.back().bank), 2);
  // The turn costs height, a few metres more than the straight glide.
  const float extra = straight.back().height - held.back().height;
  EXPECT_GT(extra, 3);
  EXPECT_LT(extra, 20);
}

TEST(SteeringKeys, OnlyAKeyHeldForManySecondsWindsUpIntoASpiral) {
  const auto spiral = fly({{{"t", 1.0}, {"key", "left"}, {"hold", 29.0}}}, 30, "spiral");
  std::printf("one key held: sink %.1f m/s at 5 s, %.1f at 10 s, %.1f at 25 s; airspeed %.1f m/s at 25 s\n",
              at(spiral, 5).sink, at(spiral, 10).sink, at(spiral, 25).sink, at(spiral, 25).speed);
  // Four seconds in: a steep turn, not yet a dive.
  EXPECT_LT(peak(spiral, 0, 5, [](auto& s) { return s.sink; }), 6);
  EXPECT_LT(peak(spiral, 0, 5, [](auto& s) { return s.speed; }), 12);
  // Held on, the descent along the banked nose feeds the speed: a spiral dive, which settles.
  EXPECT_GT(at(spiral, 25).sink, 8);
  EXPECT_GT(at(spiral, 25).speed, 18);
  EXPECT_LT(peak(spiral, 0, 30, [](auto& s) { return s.speed; }), 25);
}

TEST(SteeringKeys, AGamepadStickPullsItsBrakeAtOnce) {
  SunValleyFlight f;
  Input* input = f.world.service<Input>();
  ASSERT_NE(input, nullptr);
  auto* controls = f.hub->object().getComponent<InputManager>();
  f.frame();
  input->setGamepadAxis(GamepadAxis::LeftX, 0.6f);
  f.frame();
  // No ramp: the stick's position outside its dead zone, rescaled, in the first frame.
  EXPECT_NEAR(controls->input_BrakeRight, (0.6f - 0.19f) / (1 - 0.19f), 1e-4f);
  input->setGamepadAxis(GamepadAxis::LeftX, 0);
  f.frame();
  EXPECT_EQ(controls->input_BrakeRight, 0);
}

}  // namespace
