/*
 * Pins the exact texts, colours and rounding of the flight instruments. The functions are called
 * directly with plain values, so no scene or world is needed. The decimal separator is the one
 * piece of shared state, and the test that changes it puts it back.
 */
#include <gtest/gtest.h>

#include "engine/math/NumberText.hpp"
#include "session/FlightInstruments.hpp"

using namespace zephlan;
using FI = FlightInstruments;

namespace {

struct UnitCase {
  // The second argument picks the units: true for metric, false for imperial.
  std::string (*fn)(float, bool);
  float value;
  const char* metric;
  const char* imperial;
};

TEST(FlightInstruments, TextsInBothUnits) {
  // Inputs are metres and metres per second. A speed of 10 gives 10 * 3.6 = 36 km/h, or 22.37 mph
  // shown as 22. The altitude 1750.5 goes to 1751, so this half is not rounded to even, unlike in
  // the frame rate below.
  const UnitCase cases[] = {
      {FI::altitudeText, 100.4f, "Alt: 100 m", "Alt: 329 ft"},
      {FI::altitudeText, 1750.5f, "Alt: 1751 m", "Alt: 5743 ft"},
      {FI::altitudeText, -3.2f, "Alt: -3 m", "Alt: -10 ft"},
      {FI::speedText, 10, "Speed: 36 km/h", "Speed: 22 mph"},
      {FI::speedText, 0, "Speed: 0 km/h", "Speed: 0 mph"},
      {FI::windText, 5, "Wind: 18.0 km/h", "Wind: 11.2 mph"},
      {FI::windText, 0, "Wind: 0.0 km/h", "Wind: 0.0 mph"},
      {FI::distanceText, 1500, "1.50 km", "0.93 miles"},
      {FI::distanceText, 0, "0.00 km", "0.00 miles"},
      {FI::distanceText, 12345, "12.35 km", "7.67 miles"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fn(c.value, true), c.metric) << c.value;
    EXPECT_EQ(c.fn(c.value, false), c.imperial) << c.value;
  }
}

TEST(FlightInstruments, VerticalSpeedStaysInMetresPerSecond) {
  EXPECT_EQ(FI::liftText(-1.26f), "Vero: -1.3 m/s");
  EXPECT_EQ(FI::liftText(0), "Vero: 0.0 m/s");
  EXPECT_EQ(FI::liftText(-0.04f), "Vero: 0.0 m/s");  // no "-0.0"
  // 2.25 is exact in a float, so this is a true half and it goes up; rounding to even would give
  // 2.2.
  EXPECT_EQ(FI::liftText(2.25f), "Vero: 2.3 m/s");
  EXPECT_EQ(FI::liftColor(-1.26f), FI::kRed);
  // Zero lift counts as green; red needs a value below zero.
  EXPECT_EQ(FI::liftColor(0), FI::kGreen);
  EXPECT_EQ(FI::liftColor(0.1f), FI::kGreen);
}

TEST(FlightInstruments, CommaLocale) {
  NumberFormat::setDecimalSeparator(",");
  EXPECT_EQ(FI::liftText(1.5f), "Vero: 1,5 m/s");
  EXPECT_EQ(FI::windText(5, true), "Wind: 18,0 km/h");
  EXPECT_EQ(FI::distanceText(1500, false), "0,93 miles");
  EXPECT_EQ(FI::altitudeText(1234.4f, true), "Alt: 1234 m");  // no grouping
  // The separator is global, so without this later tests in the same process would see commas.
  NumberFormat::setDecimalSeparator(".");
}

TEST(FlightInstruments, FlightTimeText) {
  struct {
    float seconds;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},       {125.4f, "00:02:05"}, {59.9996f, "00:01:00"},  // rounds up to 60.000 s
      {59.999f, "00:00:59"},                                                // milliseconds are dropped, not rounded
      {3599.5f, "00:59:59"}, {3600, "01:00:00"},   {90000, "01:00:00"},     // 25 h: days not shown
      {86399, "23:59:59"},
  };
  for (auto& c : cases) EXPECT_EQ(FI::flightTimeText(c.seconds), c.text) << c.seconds;
  // Infinity has no clock reading, and the text falls back to zeros.
  EXPECT_EQ(FI::flightTimeText(std::numeric_limits<float>::infinity()), "00:00:00");
}

TEST(FlightInstruments, FrameRateText) {
  EXPECT_EQ(FI::fpsText(60), "FPS: 60");
  EXPECT_EQ(FI::fpsText(144), "FPS: 144");
}

TEST(FlightInstruments, WindowFrameRateRoundsHalvesToEven) {
  EXPECT_EQ(FI::windowFrameRate(30, 0.5f), 60);
  EXPECT_EQ(FI::windowFrameRate(119, 2.0f), 60);  // 59.5
  EXPECT_EQ(FI::windowFrameRate(117, 2.0f), 58);  // 58.5
  EXPECT_EQ(FI::windowFrameRate(121, 2.0f), 60);  // 60.5
  // 10 / 0.3 is 33.33, which rounds down.
  EXPECT_EQ(FI::windowFrameRate(10, 0.3f), 33);
}

TEST(FlightInstruments, StatusColours) {
  // A grey that differs from the expected results, so a function that merely hands back the old
  // colour would fail the next checks.
  const Color start{0.5f, 0.5f, 0.5f, 1};
  EXPECT_EQ(FI::statusColor("Landed!", start), FI::kGreen);
  EXPECT_EQ(FI::statusColor("Flying", start), FI::kYellow);
  // Crash texts go red whatever follows "Crashed!", but the match is exact about case and leading
  // spaces, as the loop below shows.
  EXPECT_EQ(FI::statusColor("Crashed! Too hard a landing!", start), FI::kRed);
  EXPECT_EQ(FI::statusColor("Crashed! Hit a tree!", FI::kGreen), FI::kRed);
  EXPECT_EQ(FI::statusColor("Crashed!", start), FI::kRed);
  // Anything else keeps the colour it had.
  for (const char* other : {"", "landed!", "Flying ", " Crashed!", "Paused"})
    EXPECT_EQ(FI::statusColor(other, FI::kYellow), FI::kYellow) << other;
  EXPECT_FLOAT_EQ(FI::kYellow.g, 235.0f / 255.0f);
  EXPECT_FLOAT_EQ(FI::kYellow.b, 4.0f / 255.0f);
}

}  // namespace
