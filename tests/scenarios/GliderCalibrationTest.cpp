// Flies each calibration case of the design targets headless (no wind, no thermals): 20 s of the given
// input to settle, then 10 s measured with the same input. Prints every figure beside its target and
// fails when a value with a range leaves it. Figures marked "~" are approximate targets, shown only.
// The sweeps fly every tenth of the brake travel, both brakes and one, print them as tables and check
// that the travel reads like a real wing's; the published flight test's points must match within 3%.
// tools/scenegen/glidercurves.py fits the flight model's curves to the rig table printed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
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
  float turned = 0;       // degrees of heading over the measured stretch, + to the right
  float rigPitch = 0;     // the rig base's pitch, degrees, + nose down
  float brakeOffset = 0;  // the rig's distance_Z_FromCenter, m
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
  float lastHeading = f.heading(), turned = 0, speed = 0, bank = 0, pitch = 0, offset = 0;
  for (int i = 0; i < frames; ++i) {
    f.frame();
    float h = f.heading();
    turned += deltaAngle(lastHeading, h);
    lastHeading = h;
    speed += f.glider->speed;
    bank += std::fabs(f.glider->bank);
    pitch += deltaAngle(0, f.glider->hinge1_Base->transform().localEulerAngles().x);
    offset += f.glider->distance_Z_FromCenter;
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
  m.brakeOffset = offset / frames;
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

// Within 3% of a published figure.
Range within3(float published) { return Range{published * 0.97f, published * 1.03f}; }

TEST(GliderCalibration, FliesLikeAnIntermediateWing) {
  const std::vector<Case> cases = {
      {"hands up (trim)", {}, within3(10.6f), Range{1.1f, 1.3f}, Range{8.5f, 9.5f}, {}, {}},
      {"best glide (brakes 0.1)", {0.1f, 0.1f}, within3(10.4f), Range{1.0f, 1.2f, false}, within3(9.3f), {}, {}},
      {"minimum sink (brakes 0.3)", {0.3f, 0.3f}, within3(9.2f), within3(1.02f), {}, {}, {}},
      // The design's range tops out at the published 14.4.
      {"full speed bar", {0, 0, 1}, Range{14.4f * 0.97f, 14.4f}, Range{2.0f, 2.5f}, Range{5.5f, 6.5f, false}, {}, {}},
      {"full brakes", {1, 1}, within3(6.7f), Range{1.5f, 2.5f}, {}, {}, {}},
      {"quarter brake left", {0.25f, 0}, {}, Range{1.2f, 2.0f, false}, {}, Range{20, 30}, Range{10, 20, false}},
      {"half brake left", {0.5f, 0}, {}, Range{1.5f, 2.5f}, {}, Range{8, 14}, Range{25, 40}},
      {"half brake right", {0, 0.5f}, {}, Range{1.5f, 2.5f}, {}, Range{8, 14}, Range{25, 40}},
      // Rising air carries the wing without changing how it flies through the air: in lift the airspeed
      // and the sink through the air are those of still air, braked or not.
      {"hands up in 3 m/s lift", {}, within3(10.6f), Range{1.1f, 1.3f}, {}, {}, {}, 3},
      {"full brakes in 3 m/s lift", {1, 1}, within3(6.7f), Range{1.5f, 2.5f}, {}, {}, {}, 3},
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

// One row per tenth of the brake travel (one-side rows add a quarter and three quarters).
struct Row {
  int percent;
  Measured m;
};

std::vector<Row> sweep(const std::vector<int>& percents, bool bothSides) {
  std::vector<Row> rows;
  for (int p : percents) {
    const float b = p / 100.0f;
    rows.push_back({p, fly(Case{"", {b, bothSides ? b : 0}, {}, {}, {}, {}, {}})});
  }
  return rows;
}

std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* format, ...) {
  char buf[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

TEST(GliderCalibration, SymmetricBrakeSlowsSteadilyToTheStallWithMinimumSinkInTheFirstThird) {
  std::vector<int> percents;
  for (int p = 0; p <= 100; p += 10) percents.push_back(p);
  const std::vector<Row> rows = sweep(percents, true);

  std::string t = "\nsymmetric brake (steady state after 20 s, measured over 10 s)\n";
  t += " brake %  airspeed m/s  sink m/s  glide\n";
  for (const Row& r : rows) t += line("  %6d  %12.2f  %8.2f  %5.2f\n", r.percent, r.m.airspeed, r.m.sink, r.m.glide);
  // The fitting tool reads this one.
  t += "\nrig under symmetric brake\n brake %  pitch deg  offset m\n";
  for (const Row& r : rows) t += line("  %6d  %9.2f  %8.4f\n", r.percent, r.m.rigPitch, r.m.brakeOffset);

  const auto bestGlide =
      std::max_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.m.glide < b.m.glide; });
  const auto minSink = std::min_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.m.sink < b.m.sink; });

  // Speed falls at every step, and no step takes more than a quarter of the whole range: the travel is
  // not used up early, so half brakes still fly well faster than full ones.
  const float range = rows.front().m.airspeed - rows.back().m.airspeed;
  for (size_t i = 1; i < rows.size(); ++i) {
    const float drop = rows[i - 1].m.airspeed - rows[i].m.airspeed;
    EXPECT_GT(drop, 0.1f) << "airspeed does not fall from " << rows[i - 1].percent << "% to " << rows[i].percent << "%";
    EXPECT_LT(drop, range / 4) << "airspeed falls too steeply from " << rows[i - 1].percent << "%";
  }
  EXPECT_GE(minSink->percent, 15);
  EXPECT_LE(minSink->percent, 35);
  EXPECT_LT(bestGlide->percent, minSink->percent);
  // The sink rises again from minimum sink to the stall.
  for (auto r = minSink + 1; r != rows.end(); ++r) EXPECT_GT(r->m.sink, (r - 1)->m.sink) << r->percent << "%";
  // The stall ratio starts to rise only at the end of the travel.
  GliderFlight nearlyFull;
  nearlyFull.place(Vec3(0, 3000, 0));
  nearlyFull.set({0.9f, 0.9f});
  nearlyFull.run(20);
  EXPECT_EQ(nearlyFull.glider->stallRatio, 0);

  // The published flight test of the wing: every figure within 3%.
  struct Point {
    const char* name;
    float measured, published;
  };
  const Measured fullBar = fly(Case{"", {0, 0, 1}, {}, {}, {}, {}, {}});
  const Point points[] = {
      {"trim speed m/s", rows.front().m.airspeed, 10.6f},     {"best glide", bestGlide->m.glide, 9.3f},
      {"best glide speed m/s", bestGlide->m.airspeed, 10.4f}, {"minimum sink m/s", minSink->m.sink, 1.02f},
      {"minimum sink speed m/s", minSink->m.airspeed, 9.2f},  {"full bar speed m/s", fullBar.airspeed, 14.4f},
      {"minimum speed m/s", rows.back().m.airspeed, 6.7f},
  };
  t += "\nagainst the published test\n";
  for (const Point& p : points) {
    const float off = 100 * (p.measured - p.published) / p.published;
    t += line("  %-24s %6.2f  published %6.2f  %+5.1f%%%s\n", p.name, p.measured, p.published, off,
              std::fabs(off) <= 3 ? "" : "  OFF BY MORE THAN 3%");
    EXPECT_LE(std::fabs(off), 3.0f) << p.name;
  }
  std::printf("%s\n", t.c_str());
}

TEST(GliderCalibration, OneSideBrakeTurnsGentlyAtAQuarterAndSpiralsOnlyNearFullTravel) {
  const std::vector<Row> rows = sweep({0, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90, 100}, false);
  std::string t = "\none-side brake, left (steady state after 20 s, measured over 10 s)\n";
  t += " brake %  360 s  bank deg  sink m/s  airspeed m/s\n";
  for (const Row& r : rows) {
    const std::string turn = r.m.turnTime > 0 ? line("%5.1f", r.m.turnTime) : std::string("    -");
    t += line("  %6d  %s  %8.1f  %8.2f  %12.2f\n", r.percent, turn.c_str(), r.m.bank, r.m.sink, r.m.airspeed);
  }
  std::printf("%s\n", t.c_str());

  auto at = [&](int percent) {
    return std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.percent == percent; })->m;
  };
  EXPECT_GE(at(25).turnTime, 20);  // a gentle turn at a quarter
  EXPECT_LE(at(25).turnTime, 30);
  EXPECT_GE(at(50).turnTime, 8);  // a 360 in 8-14 s at half
  EXPECT_LE(at(50).turnTime, 14);
  for (size_t i = 2; i < rows.size(); ++i) {
    EXPECT_LT(rows[i].m.turnTime, rows[i - 1].m.turnTime) << rows[i].percent << "%";
    EXPECT_GT(rows[i].m.bank, rows[i - 1].m.bank) << rows[i].percent << "%";
    EXPECT_GT(rows[i].m.sink, rows[i - 1].m.sink) << rows[i].percent << "%";
  }
  // Up to most of the travel a steep turn, not a dive; with the brake held at full the descent along the
  // banked nose feeds the speed and it winds up into a spiral.
  for (const Row& r : rows)
    if (r.percent <= 80) {
      EXPECT_LT(r.m.sink, 4.0f) << r.percent << "%";
      EXPECT_LT(r.m.bank, 40.0f) << r.percent << "%";
    }
  EXPECT_GT(at(100).sink, 6.0f);
  EXPECT_GT(at(100).airspeed, 15.0f);
}

// The rig's character: a released brake rolls the wing back to level within a few seconds, well
// damped (a wing that rocked on after every turn would fight a pilot steering with keys); the speed bar
// pitches the wing down; weight shift banks flatter than a brake.
TEST(GliderRig, ControlsSwingTheRigAndReleasedOnesSettle) {
  GliderFlight f;
  f.place(Vec3(0, 3000, 0));
  f.set({0.5f, 0});
  f.run(8);
  const float held = f.glider->bank;
  EXPECT_GT(held, 20);  // left bank: the roll angle is positive
  f.set({});
  float lowest = held, last = 0, after4s = 0;
  for (int i = 0; i < 600; ++i) {
    f.frame();
    lowest = std::min(lowest, f.glider->bank);
    last = f.glider->bank;
    if (i == 240) after4s = f.glider->bank;
  }
  EXPECT_LT(std::fabs(after4s), 3.0f);  // back near level
  EXPECT_GT(lowest, -2.0f);             // without swinging far through it
  EXPECT_LT(std::fabs(last), 1.0f);     // and settled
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
