#pragma once
// A flight as the recorder keeps it: one point per second of flight, and the figures a pilot reads
// after landing.
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"

namespace zephlan {

struct TrackPoint {
  float time = 0;      // s since the first airborne frame
  Vec3 position{0};    // world metres (x east, y up, z north)
  float altitude = 0;  // m above sea level
};

struct FlightFigures {
  float duration = 0;        // s
  float distance = 0;        // m along the track, horizontally
  float maxAltitude = 0;     // m above sea level
  float minAltitude = 0;     // m above sea level
  float maxAboveLaunch = 0;  // m above the first point
  float bestClimb = 0;       // m/s, the best mean over `climbWindow` seconds (0 for a shorter flight)
};

FlightFigures summarize(const std::vector<TrackPoint>& track, float climbWindow = 20);

}  // namespace zephlan
