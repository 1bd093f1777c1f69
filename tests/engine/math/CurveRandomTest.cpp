/*
 * Checks curve values against known results and random ranges by repeated draws; fixed seeds make
 * each run draw the same numbers.
 */
#include <gtest/gtest.h>

#include "engine/math/Curve.hpp"
#include "engine/math/Random.hpp"

using namespace zl;

TEST(Curve, TwoKeySmoothstepAndHeldEnds) {
  // With zero tangents the cubic from 2 to 6 is a smoothstep: at 0.25 it gives 2 + 4 * 0.15625 =
  // 2.625.
  Curve c({{0, 2, 0, 0}, {1, 6, 0, 0}});
  for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
    EXPECT_NEAR(c.evaluate(t), 2 + 4 * (3 * t * t - 2 * t * t * t), 1e-5f) << t;
  EXPECT_FLOAT_EQ(c.evaluate(-5), 2);
  EXPECT_FLOAT_EQ(c.evaluate(7), 6);
}

TEST(Curve, TangentsShapeSegmentsAndKeysAreHit) {
  Curve lin = Curve::linear(0, 0, 10, 5);
  EXPECT_NEAR(lin.evaluate(4), 2, 1e-5f);
  Curve c({{0, 0, 0, 0}, {5, 10, 1, 1}, {10, 0, 0, 0}});
  EXPECT_FLOAT_EQ(c.evaluate(5), 10);
  EXPECT_GT(c.evaluate(5.5f), 10);  // the out-tangent of 1 carries the value on past the key
  EXPECT_FLOAT_EQ(Curve().evaluate(3), 0);
}

TEST(Random, RangesAndDeterminism) {
  Random a(42), b(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.next(), b.next());
  Random r(7);
  bool sawLo = false;
  for (int i = 0; i < 20000; ++i) {
    float f = r.range(5.0f, -3.0f);  // bounds in either order
    EXPECT_GE(f, -3.0f);
    EXPECT_LE(f, 5.0f);
    // Whole-number ranges leave out the upper bound, so the draws are 2, 3 or 4.
    int n = r.range(2, 5);
    EXPECT_GE(n, 2);
    EXPECT_LT(n, 5);
    sawLo |= n == 2;
  }
  EXPECT_TRUE(sawLo);
  // Equal bounds hold no number below the upper one; the bound itself comes back.
  EXPECT_EQ(r.range(4, 4), 4);
}
