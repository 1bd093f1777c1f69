// The barogram's scale spans the flight's recorded extremes, and the track is drawn where it flew.
#include <gtest/gtest.h>

#include "flightlog/FlightCharts.hpp"

using namespace zephlan;

namespace {

std::vector<TrackPoint> climbAndGlide() {
  // 60 s gliding down, a 100 s climb of 2 m/s, then 200 s gliding down to below the start.
  std::vector<TrackPoint> t;
  float alt = 2300;
  for (int s = 1; s <= 360; ++s) {
    alt += s <= 60 ? -1.2f : s <= 160 ? 2.0f : -1.5f;
    t.push_back({static_cast<float>(s), Vec3(10.0f * s, alt - 1750, 0), alt});
  }
  return t;
}

TEST(FlightCharts, BarogramSpansTheRecordedExtremes) {
  const auto track = climbAndGlide();
  const FlightFigures s = summarize(track);
  EXPECT_NEAR(s.maxAltitude, 2300 - 72 + 200, 0.01);
  EXPECT_NEAR(s.minAltitude, 2300 - 72 + 200 - 300, 0.01);
  EXPECT_NEAR(s.bestClimb, 2.0f, 1e-4);
  EXPECT_NEAR(s.distance, 3590, 1e-2);

  const ChartFrame f = barogramFrame(track, 640, 240);
  EXPECT_FLOAT_EQ(f.maxValue, s.maxAltitude);
  EXPECT_FLOAT_EQ(f.minValue, s.minAltitude);
  const Image img = drawBarogram(track, 640, 240);
  // The curve's highest pixel is at the maximum's row (the line is two pixels thick).
  int topRow = img.height;
  for (int y = 0; y < img.height && topRow == img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.pixel(x, y).b > 0.5f && img.pixel(x, y).r < 0.2f) {
        topRow = y;
        break;
      }
  EXPECT_NEAR(topRow, f.rowOf(s.maxAltitude), 1);
  EXPECT_EQ(f.rowOf(s.minAltitude), f.bottom);
}

TEST(FlightCharts, TrackMapPutsNorthUpAndTheTrackInRed) {
  std::vector<TrackPoint> t{{1, Vec3(0, 0, -400), 0}, {2, Vec3(0, 0, 400), 0}};
  const Image img = drawTrackMap([](float, float z) { return z * 0.1f; }, {-500, -500, 500, 500}, t, 100);
  const Color mid = img.pixel(50, 30);
  EXPECT_GT(mid.r, 0.6f);
  EXPECT_LT(mid.g, 0.3f);
  // Higher ground to the north is drawn lighter: the tint rises with height.
  EXPECT_GT(img.pixel(10, 5).g, img.pixel(10, 95).g);
}

}  // namespace
