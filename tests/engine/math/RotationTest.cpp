#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/math/Rotation.hpp"

using namespace zl;

namespace {
void expectVec(Vec3 a, Vec3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}
// Angles compare on the circle: 359.9999 and 0 are the same reading.
void expectAngles(Vec3 a, Vec3 b, float tol, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(deltaAngle(a[i], b[i]), 0.0f, tol) << what << " axis " << i;
}
// The reference vectors are part of the tests' data; a missing file is a failure, never a skip.
nlohmann::json reference() {
  const std::string path = std::string(ZL_TEST_DATA) + "/euler_vectors.json";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("reference data missing: " + path);
  return nlohmann::json::parse(in);
}
}  // namespace

TEST(Rotation, SetThenReadMatchesReference) {
  struct Case {
    Vec3 set, reads;
  };
  std::vector<Case> cases = {{{-10, 0, 0}, {350, 0, 0}},
                             {{100, 0, 0}, {80, 180, 180}},
                             {{90, 10, 20}, {90, 350, 0}},
                             {{-90, 30, 40}, {270, 70, 0}},
                             {{10, -90, 370}, {10, 270, 10}}};
  for (auto& c : reference()["set_then_read"])
    cases.push_back({{c["set"][0], c["set"][1], c["set"][2]}, {c["reads"][0], c["reads"][1], c["reads"][2]}});
  for (auto& c : cases) {
    Vec3 got = eulerFromQuat(quatFromEuler(c.set));
    std::string what = "set " + std::to_string(c.set.x) + "," + std::to_string(c.set.y) + "," + std::to_string(c.set.z);
    expectAngles(got, c.reads, 0.01f, what);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(got[i], 0.0f) << what;
      EXPECT_LT(got[i], 360.0f) << what;
    }
  }
}

TEST(Rotation, AxesOfKnownRotations) {
  const auto ref = reference();
  ASSERT_FALSE(ref["axes"].empty());
  for (auto& c : ref["axes"]) {
    Quat q = quatFromEuler({c["euler"][0], c["euler"][1], c["euler"][2]});
    std::string what = c["euler"].dump();
    expectVec(forwardOf(q), {c["forward"][0], c["forward"][1], c["forward"][2]}, 1e-4f, what + " forward");
    expectVec(rightOf(q), {c["right"][0], c["right"][1], c["right"][2]}, 1e-4f, what + " right");
    expectVec(upOf(q), {c["up"][0], c["up"][1], c["up"][2]}, 1e-4f, what + " up");
  }
}

TEST(Rotation, HandednessAndRoundTrips) {
  // A positive turn about x tilts forward downward; about y turns +z toward +x.
  EXPECT_LT(forwardOf(quatFromEuler({20, 0, 0})).y, 0.0f);
  EXPECT_GT(forwardOf(quatFromEuler({0, 20, 0})).x, 0.0f);
  EXPECT_GT(rightOf(quatFromEuler({0, 0, 20})).y, 0.0f);
  // Read-back rebuilds the same rotation over a grid of angles, poles included.
  for (float x : {-90.f, -60.f, -1.f, 0.f, 45.f, 89.5f, 90.f})
    for (float y : {0.f, 30.f, 179.f, 270.f})
      for (float z : {0.f, 15.f, 200.f}) {
        Quat q = quatFromEuler({x, y, z});
        Quat back = quatFromEuler(eulerFromQuat(q));
        EXPECT_GT(std::abs(glm::dot(q, back)), 0.99999f) << x << "," << y << "," << z;
      }
}

TEST(Rotation, LookRotationPointsForwardAtTarget) {
  for (Vec3 dir : {Vec3(1, 0, 0), Vec3(0, -1, 0.2f), Vec3(-3, 2, -5), Vec3(0, 1, 0)}) {
    Quat q = lookRotation(dir, {0, 1, 0});
    expectVec(forwardOf(q), glm::normalize(dir), 1e-4f, "forward");
    EXPECT_GE(upOf(q).y, -1e-4f);
  }
}

// quatFromEuler keeps its last results: whatever was asked in between, the same angles give the very
// bits of the maths, never a neighbour's entry.
TEST(Rotation, KeptResultsAreExactlyTheMaths) {
  std::vector<Vec3> angles;
  for (int i = 0; i < 300; ++i) angles.push_back(Vec3(i * 7.3f - 900, i * 0.011f, (i % 17) * -21.5f));
  angles.push_back(Vec3(0.0f, -0.0f, 0.0f));
  angles.push_back(Vec3(0.0f, 0.0f, 0.0f));
  auto bits = [](Quat a, Quat b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int pass = 0; pass < 2; ++pass)
    for (Vec3 d : angles) {
      const Quat maths = angleAxis(d.y, {0, 1, 0}) * angleAxis(d.x, {1, 0, 0}) * angleAxis(d.z, {0, 0, 1});
      EXPECT_TRUE(bits(quatFromEuler(d), maths)) << d.x << " " << d.y << " " << d.z;
    }
}

// Angles within a turn skip fmod: the result must still be fmod's, bit for bit, at the edges of the
// turn, for negative zero and for angles many turns away.
TEST(Rotation, WrapKeepsFmodsBitsEverywhere) {
  auto reference = [](float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
  };
  const float cases[] = {0.0f,    -0.0f,   1e-30f,   -1e-30f,    359.99997f, -359.99997f, 360.0f,
                         -360.0f, 360.01f, -360.01f, 720.5f,     -720.5f,    179.9f,      -179.9f,
                         1e7f,    -1e7f,   90.0f,    -90.00001f, 359.9999f,  -0.001f,     1e-3f,
                         -1e-7f,  3.4e38f, -3.4e38f, HUGE_VALF,  -HUGE_VALF};
  for (float a : cases) {
    const float got = wrapDegrees360(a), want = reference(a);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << a << ": " << got << " against " << want;
  }
  EXPECT_TRUE(std::isnan(wrapDegrees360(std::nanf(""))));
}

// The pitch read alone must be the full read's pitch, bit for bit: over a grid that crosses both poles,
// for rotations not quite of unit length, and for a zero's sign.
TEST(Rotation, PitchAloneIsTheFullReadsPitch) {
  std::vector<Quat> qs;
  for (float x : {-180.f, -90.f, -89.99f, -45.f, -0.0f, 0.f, 1e-6f, 12.5f, 89.9999f, 90.f, 135.f, 270.f, 1000.f})
    for (float y : {0.f, 33.f, 181.f})
      for (float z : {0.f, -70.f, 359.f}) {
        const Quat q = quatFromEuler({x, y, z});
        qs.push_back(q);
        qs.push_back(q * 1.0001f);
        qs.push_back(-q);
      }
  qs.push_back(Quat(0.7071068f, 0.7071068f, 0, 0));  // the pole, where the sine rounds past one
  qs.push_back(Quat(0.7071068f, -0.7071068f, 0, 0));
  for (const Quat& q : qs) {
    const float alone = eulerXFromQuat(q), full = eulerFromQuat(q).x;
    EXPECT_EQ(std::memcmp(&alone, &full, sizeof alone), 0) << q.w << " " << q.x << " " << q.y << " " << q.z;
  }
}
