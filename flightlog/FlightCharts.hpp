#pragma once
// The two pictures of a flight: the barogram (height over time) and the track over a shaded map of the
// valley. Drawn on the CPU into images, so they are saved beside the IGC file and shown by the summary.
#include <functional>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/platform/Image.hpp"
#include "flightlog/FlightTrack.hpp"

namespace zl {
class World;
}

namespace zephlan {

struct ChartFrame {
  int left = 0, top = 0, right = 0, bottom = 0;  // plot area in pixels, inclusive
  float minValue = 0, maxValue = 1;              // heights at the bottom and top rows
  float duration = 1;                            // seconds across the plot
  int rowOf(float value) const;
  int columnOf(float time) const;
};

ChartFrame barogramFrame(const std::vector<TrackPoint>& track, int width, int height);
Image drawBarogram(const std::vector<TrackPoint>& track, int width, int height);

struct MapArea {
  float minX = 0, minZ = 0, maxX = 1, maxZ = 1;  // world metres shown
};
// heightAt(x, z) gives the ground's world height; north is up in the picture.
Image drawTrackMap(const std::function<float(float, float)>& heightAt, const MapArea& area,
                   const std::vector<TrackPoint>& track, int size);
// The map of the terrain the world holds (every TerrainData), with the track over it.
Image drawTrackMap(zl::World& world, const std::vector<TrackPoint>& track, int size);

}  // namespace zephlan
