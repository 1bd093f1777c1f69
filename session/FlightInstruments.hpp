#pragma once
// The instrument texts and colours the session hub writes: altitude, vertical speed, speed, wind,
// distance, flight time and frame rate, in metric or imperial units and the user's number format.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"

namespace zephlan {

class FlightInstruments {
 public:
  static constexpr Color kGreen{0, 1, 0, 1};
  static constexpr Color kYellow{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  static constexpr Color kRed{1, 0, 0, 1};

  static std::string altitudeText(float altitudeMSL, bool metric);  // "Alt: 100 m" / "Alt: 329 ft"
  static std::string liftText(float liftOnGlider);                  // "Vero: -1.3 m/s" in both units
  static std::string speedText(float averageSpeed, bool metric);    // "Speed: 36 km/h" / "Speed: 22 mph"
  static std::string windText(float windSpeed, bool metric);        // "Wind: 18.0 km/h" / "Wind: 11.2 mph"
  static std::string distanceText(float distance, bool metric);     // "1.50 km" / "0.93 miles"
  static std::string flightTimeText(float seconds);                 // "hh:mm:ss", hours within a day
  static std::string fpsText(float frameRate);                      // "FPS: 60"

  // Status colour: green for "Landed!", yellow for "Flying", red for "Crashed!..."; else `current`.
  static Color statusColor(const std::string& status, Color current);
  static Color liftColor(float liftOnGlider) { return liftOnGlider < 0 ? kRed : kGreen; }

  // Frames per second of a window, a whole number with halves to even.
  static float windowFrameRate(int frames, float seconds);
};

}  // namespace zephlan
