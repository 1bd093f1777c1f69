// Frame pacing decisions and the frame-time summary, without a window and without sleeping.
#include <gtest/gtest.h>

#include "engine/platform/FrameLimiter.hpp"
#include "engine/platform/FrameStats.hpp"

namespace {

using zl::FrameLimiter;
using Clock = FrameLimiter::Clock;
using ms = std::chrono::milliseconds;

TEST(FrameLimiter, OnTimeSleepsToTheSlotLateNeverSleeps) {
  const Clock::duration slot = ms(16);
  Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  Clock::time_point next{};
  // First frame: no sleep, the next slot ends a slot from now.
  EXPECT_EQ(FrameLimiter::plan(t0, next, slot), t0);
  EXPECT_EQ(next, t0 + slot);
  // On time (done 6 ms into the slot): sleep to the slot's end only.
  EXPECT_EQ(FrameLimiter::plan(t0 + ms(10), next, slot), t0 + ms(16));
  EXPECT_EQ(next, t0 + ms(32));
  // A little late (4 ms past the slot): no sleep, and the cadence holds, so the mean rate is kept.
  Clock::time_point wake = FrameLimiter::plan(t0 + ms(36), next, slot);
  EXPECT_LE(wake, t0 + ms(36));
  EXPECT_EQ(next, t0 + ms(48));
  // A whole slot late: no sleep and a fresh schedule from now, not a race to catch up.
  EXPECT_EQ(FrameLimiter::plan(t0 + ms(100), next, slot), t0 + ms(100));
  EXPECT_EQ(next, t0 + ms(116));
}

TEST(FrameLimiter, NoTargetNeverWaits) {
  FrameLimiter limiter;
  EXPECT_EQ(limiter.wait(0), Clock::duration::zero());
  EXPECT_EQ(limiter.wait(-5), Clock::duration::zero());
}

TEST(FrameStats, SummarySkipsTheFirstFrameAndCountsSlowOnes) {
  zl::FrameStats stats;
  auto frame = [&](double total) {
    zl::FrameTiming t;
    t.totalMs = total;
    stats.add(t);
  };
  frame(500);  // the first frame's uploads
  for (int i = 0; i < 197; ++i) frame(10);
  frame(40);
  frame(50);
  zl::FrameSummary s = stats.summary();
  EXPECT_EQ(s.frames, 199u);
  EXPECT_EQ(s.over33Ms, 2u);
  EXPECT_DOUBLE_EQ(s.medianMs, 10);
  EXPECT_DOUBLE_EQ(s.p99Ms, 40);  // nearest rank: 198 of 199 frames at or below it
  EXPECT_DOUBLE_EQ(s.worstMs, 50);
  EXPECT_NEAR(s.meanFps, 1000.0 * 199 / (197 * 10 + 90), 1e-9);
  // A run of one frame still has a summary; none has an empty one.
  zl::FrameStats one;
  one.add({1, 2, 3, 0, 20});
  EXPECT_EQ(one.summary().frames, 1u);
  EXPECT_DOUBLE_EQ(one.summary().meanFps, 50);
  EXPECT_EQ(zl::FrameStats().summary().frames, 0u);
  std::string error;
  EXPECT_FALSE(stats.write("/nonexistent-dir/stats.json", &error));
  EXPECT_NE(error.find("/nonexistent-dir/stats.json"), std::string::npos);
}

}  // namespace
