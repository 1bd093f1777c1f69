#include "flightlog/FlightTrack.hpp"

#include <algorithm>
#include <cmath>

namespace zephlan {

FlightFigures summarize(const std::vector<TrackPoint>& track, float climbWindow) {
  FlightFigures s;
  if (track.empty()) return s;
  s.duration = track.back().time;
  s.maxAltitude = s.minAltitude = track.front().altitude;
  for (size_t i = 0; i < track.size(); ++i) {
    s.maxAltitude = std::max(s.maxAltitude, track[i].altitude);
    s.minAltitude = std::min(s.minAltitude, track[i].altitude);
    if (i > 0) {
      const Vec3 d = track[i].position - track[i - 1].position;
      s.distance += std::sqrt(d.x * d.x + d.z * d.z);
    }
  }
  s.maxAboveLaunch = s.maxAltitude - track.front().altitude;
  // Points are a second apart but may be uneven at low frame rates, so pair each with the first point
  // at least a window later.
  size_t j = 0;
  for (size_t i = 0; i < track.size(); ++i) {
    j = std::max(j, i);
    while (j < track.size() && track[j].time - track[i].time < climbWindow) ++j;
    if (j == track.size()) break;
    const float dt = track[j].time - track[i].time;
    s.bestClimb = std::max(s.bestClimb, (track[j].altitude - track[i].altitude) / dt);
  }
  return s;
}

}  // namespace zephlan
