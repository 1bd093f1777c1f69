#include "session/FlightInstruments.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/Zephlan.hpp"
#include "engine/math/NumberText.hpp"

namespace zephlan {

// Speed and distance factors multiply in single precision, wind (km/h) and altitude (ft) in double:
// the last digit shown depends on it.
std::string FlightInstruments::altitudeText(float altitudeMSL, bool metric) {
  if (metric) return "Alt: " + formatFixed(altitudeMSL, 0) + " m";
  return "Alt: " + formatFixed(static_cast<double>(altitudeMSL) * 3.28084, 0) + " ft";
}

std::string FlightInstruments::liftText(float liftOnGlider) { return "Vero: " + formatFixed(liftOnGlider, 1) + " m/s"; }

std::string FlightInstruments::speedText(float averageSpeed, bool metric) {
  if (metric) return "Speed: " + formatFixed(averageSpeed * 3.6f, 0) + " km/h";
  return "Speed: " + formatFixed(averageSpeed * 2.23694f, 0) + " mph";
}

std::string FlightInstruments::windText(float windSpeed, bool metric) {
  if (metric) return "Wind: " + formatFixed(static_cast<double>(windSpeed) * 3.6, 1) + " km/h";
  return "Wind: " + formatFixed(windSpeed * 2.23694f, 1) + " mph";
}

std::string FlightInstruments::distanceText(float distance, bool metric) {
  if (metric) return formatFixed(distance * 0.001f, 2) + " km";
  return formatFixed(distance * 0.000621371f, 2) + " miles";
}

std::string FlightInstruments::flightTimeText(float seconds) {
  // Whole milliseconds, halves away from zero; then the clock of the day without its milliseconds.
  double ms = static_cast<double>(seconds) * 1000.0;
  if (!std::isfinite(ms) || std::fabs(ms) > 9.2e18) ms = 0;  // no time to show rather than an overflow
  int64_t wholeMs = static_cast<int64_t>(ms + (ms >= 0 ? 0.5 : -0.5));
  int64_t totalSeconds = wholeMs / 1000;
  if (totalSeconds < 0) totalSeconds = -totalSeconds;  // the pattern shows no sign
  int h = static_cast<int>((totalSeconds / 3600) % 24);
  int m = static_cast<int>((totalSeconds / 60) % 60);
  int s = static_cast<int>(totalSeconds % 60);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  return buf;
}

std::string FlightInstruments::fpsText(float frameRate) { return "FPS: " + formatGeneral(frameRate); }

Color FlightInstruments::statusColor(const std::string& status, Color current) {
  if (status == "Landed!") current = kGreen;
  if (status == "Flying") current = kYellow;
  if (status.rfind("Crashed!", 0) == 0) current = kRed;
  return current;
}

float FlightInstruments::windowFrameRate(int frames, float seconds) {
  float rate = static_cast<float>(frames) / seconds;
  return static_cast<float>(roundHalfEven(rate));
}

}  // namespace zephlan
