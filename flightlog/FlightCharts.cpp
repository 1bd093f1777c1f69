/*
 * Turns a flight's track into two images by setting pixels on the CPU. Both charts start from a
 * blank image and draw their lines through put, which clips at the edges. The barogram takes its
 * scale from barogramFrame, whose ChartFrame turns heights into rows and times into columns. The
 * map samples a height function once per pixel, shades the result and lays the track on top; the
 * World overload only gathers the terrain tiles and their bounds, then hands over to the general
 * one.
 */
#include "flightlog/FlightCharts.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/Object.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

void put(Image& img, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  // Rows follow each other with four bytes a pixel: in an image 100 wide, pixel (3, 2) starts at
  // byte (2 * 100 + 3) * 4 = 812. The cast keeps the product out of int range limits.
  uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
}

Image blank(int w, int h, Rgb c) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(img, x, y, c);
  return img;
}

// A line a few pixels wide: stamps a square at each step of the longer axis.
void line(Image& img, int x0, int y0, int x1, int y1, Rgb c, int width = 2) {
  // Stepping along the longer axis leaves no gaps: (0, 0) to (4, 2) gives five stamps, at rows 0,
  // 1, 1, 2, 2. Equal end points give a single stamp, with t held at 0 to avoid dividing by zero.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const float t = steps ? static_cast<float>(i) / steps : 0;
    const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
    const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
    for (int dy = 0; dy < width; ++dy)
      for (int dx = 0; dx < width; ++dx) put(img, x + dx - width / 2, y + dy - width / 2, c);
  }
}

// Rounds range / wanted up to 1, 2, 5 or 10 times a power of ten. A range of 430 with 5 wanted
// gives 86, so the power is 10 and the step 100. The 1e-3 floor keeps log10 away from zero.
float niceStep(float range, int wanted) {
  const float raw = range / std::max(wanted, 1);
  const float mag = std::pow(10.0f, std::floor(std::log10(std::max(raw, 1e-3f))));
  for (float m : {1.0f, 2.0f, 5.0f, 10.0f})
    if (raw <= m * mag) return m * mag;
  return 10 * mag;
}

}  // namespace

// Rows grow downwards, so the height is taken off the bottom: with rows 8 to 108 and heights 500
// to 700, 550 lands on row 83. An empty range puts the value halfway.
int ChartFrame::rowOf(float value) const {
  const float t = maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.5f;
  return bottom - static_cast<int>(std::lround(t * (bottom - top)));
}

int ChartFrame::columnOf(float time) const {
  const float t = duration > 0 ? time / duration : 0;
  return left + static_cast<int>(std::lround(t * (right - left)));
}

ChartFrame barogramFrame(const std::vector<TrackPoint>& track, int width, int height) {
  ChartFrame f;
  f.left = 8;
  f.top = 8;
  f.right = width - 9;
  f.bottom = height - 9;
  const FlightFigures s = summarize(track);
  f.minValue = s.minAltitude;
  // A level flight still gets a range of 1, and a very short one a duration of 1, so later
  // divisions have a nonzero divisor.
  f.maxValue = std::max(s.maxAltitude, s.minAltitude + 1.0f);
  f.duration = std::max(s.duration, 1.0f);
  return f;
}

Image drawBarogram(const std::vector<TrackPoint>& track, int width, int height) {
  Image img = blank(width, height, {250, 250, 246});
  const ChartFrame f = barogramFrame(track, width, height);
  // Grid: heights and minutes at round steps, so climbs read as steps against it.
  const float hStep = niceStep(f.maxValue - f.minValue, 5);
  // Starts at the first multiple of the step inside the plot: a minimum of 430 with step 100
  // starts at 500.
  for (float h = std::ceil(f.minValue / hStep) * hStep; h <= f.maxValue; h += hStep)
    line(img, f.left, f.rowOf(h), f.right, f.rowOf(h), {215, 215, 210}, 1);
  const float tStep = std::max(60.0f, niceStep(f.duration, 8) / 60 * 60);
  for (float t = tStep; t < f.duration; t += tStep)
    line(img, f.columnOf(t), f.top, f.columnOf(t), f.bottom, {215, 215, 210}, 1);
  // Area under the curve, a column at a time, with the height interpolated between fixes.
  size_t i = 0;
  for (int x = f.left; x <= f.right && !track.empty(); ++x) {
    // The time at this column, the reverse of columnOf. The index i only moves forward, so the
    // fixes must be in time order.
    const float t = f.duration * (x - f.left) / std::max(f.right - f.left, 1);
    while (i + 1 < track.size() && track[i + 1].time < t) ++i;
    float h = track[i].altitude;
    // Fixes with equal times would divide by zero, so they are not interpolated. Between 500 at 10
    // s and 600 at 20 s, 13 s gives u = 0.3 and a height of 530.
    if (i + 1 < track.size() && track[i + 1].time > track[i].time) {
      const float u = std::clamp((t - track[i].time) / (track[i + 1].time - track[i].time), 0.0f, 1.0f);
      h += (track[i + 1].altitude - h) * u;
    }
    line(img, x, f.rowOf(h), x, f.bottom, {180, 205, 235}, 1);
  }
  // Drawn after the fill, which would otherwise cover the lower half of the curve's width.
  for (size_t i = 1; i < track.size(); ++i)
    line(img, f.columnOf(track[i - 1].time), f.rowOf(track[i - 1].altitude), f.columnOf(track[i].time),
         f.rowOf(track[i].altitude), {20, 60, 150}, 2);
  line(img, f.left, f.bottom, f.right, f.bottom, {90, 90, 90}, 1);
  line(img, f.left, f.top, f.left, f.bottom, {90, 90, 90}, 1);
  return img;
}

Image drawTrackMap(const std::function<float(float, float)>& heightAt, const MapArea& area,
                   const std::vector<TrackPoint>& track, int size) {
  Image img = blank(size, size, {255, 255, 255});
  // The longer side sets one scale for both axes: 1000 by 600 at 500 pixels makes each pixel 2
  // units, and the map runs on past maxZ to fill the square.
  const float span = std::max(area.maxX - area.minX, area.maxZ - area.minZ);
  const float cell = span / size;
  auto worldX = [&](int px) { return area.minX + (px + 0.5f) * cell; };
  // Row 0 takes the largest z, which puts north at the top; the half samples the pixel's centre.
  auto worldZ = [&](int py) { return area.minZ + (size - py - 0.5f) * cell; };
  float lo = 1e30f, hi = -1e30f;
  std::vector<float> h(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float v = heightAt(worldX(x), worldZ(y));
      h[static_cast<size_t>(y) * size + x] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  // Hypsometric tint with hill shading lit from the north-west, as on a paper map.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float c = h[static_cast<size_t>(y) * size + x];
      // At the image's edge the neighbour is the pixel itself, so the slope there counts as zero.
      // The row above is the one to the north.
      const float dx = h[static_cast<size_t>(y) * size + std::min(x + 1, size - 1)] - c;
      const float dz = h[static_cast<size_t>(std::max(y - 1, 0)) * size + x] - c;
      const float nx = -dx / cell, nz = -dz / cell;
      const float len = std::sqrt(nx * nx + nz * nz + 1);
      // Flat ground gets 0.7. A slope rising one for one to the east faces west, with nx = -1, and
      // gets 1.2 / 1.41, about 0.85. The clamp keeps the steepest shade from going black.
      const float lit = std::clamp((-0.5f * nx + 0.5f * nz + 0.7f) / len / 1.0f, 0.25f, 1.0f);
      const float t = hi > lo ? (c - lo) / (hi - lo) : 0;
      const float r = 120 + 110 * t, g = 160 + 50 * t, b = 105 + 100 * t;
      put(img, x, y, {static_cast<uint8_t>(r * lit), static_cast<uint8_t>(g * lit), static_cast<uint8_t>(b * lit)});
    }
  auto px = [&](const Vec3& p) { return static_cast<int>(std::lround((p.x - area.minX) / cell)); };
  auto py = [&](const Vec3& p) { return size - 1 - static_cast<int>(std::lround((p.z - area.minZ) / cell)); };
  for (size_t i = 1; i < track.size(); ++i)
    line(img, px(track[i - 1].position), py(track[i - 1].position), px(track[i].position), py(track[i].position),
         {200, 30, 30}, 2);
  if (!track.empty()) {
    const Vec3 a = track.front().position, b = track.back().position;
    // Nine rows of nine pixels make a filled square at the start; the two diagonals below cross at
    // the end.
    for (int d = -4; d <= 4; ++d) line(img, px(a) - 4, py(a) + d, px(a) + 4, py(a) + d, {20, 140, 20}, 1);
    line(img, px(b) - 5, py(b) - 5, px(b) + 5, py(b) + 5, {20, 20, 20}, 2);
    line(img, px(b) - 5, py(b) + 5, px(b) + 5, py(b) - 5, {20, 20, 20}, 2);
  }
  return img;
}

Image drawTrackMap(zl::World& world, const std::vector<TrackPoint>& track, int size) {
  std::vector<TerrainData*> tiles;
  // Starts inside out, so the first tile sets all four bounds.
  MapArea area{1e30f, 1e30f, -1e30f, -1e30f};
  for (Object* o : world.findAllWithTag("Terrain")) {
    auto* d = o->getComponent<TerrainData>();
    // Tiles without a field are left out here, which lets the code below use d->field unchecked.
    if (!d || !d->field) continue;
    tiles.push_back(d);
    const Vec3 p = o->transform().position();
    area.minX = std::min(area.minX, p.x);
    area.minZ = std::min(area.minZ, p.z);
    area.maxX = std::max(area.maxX, p.x + d->field->sizeX());
    area.maxZ = std::max(area.maxZ, p.z + d->field->sizeZ());
  }
  if (tiles.empty()) {
    // No terrain (a test scene): frame the track on a flat ground.
    area = {-500, -500, 500, 500};
    // Grows the 1000-unit square around the origin to keep 200 units round each point: x = 400
    // moves maxX to 600.
    for (const TrackPoint& t : track) {
      area.minX = std::min(area.minX, t.position.x - 200), area.maxX = std::max(area.maxX, t.position.x + 200);
      area.minZ = std::min(area.minZ, t.position.z - 200), area.maxZ = std::max(area.maxZ, t.position.z + 200);
    }
  }
  auto heightAt = [&](float x, float z) {
    for (TerrainData* d : tiles) {
      const Vec3 p = d->transform().position();
      if (x >= p.x && z >= p.z && x <= p.x + d->field->sizeX() && z <= p.z + d->field->sizeZ())
        return d->worldHeightAt(x, z);
    }
    // Ground outside the tiles counts as height 0 and still takes part in the map's lowest and
    // highest values.
    return 0.0f;
  };
  return drawTrackMap(heightAt, area, track, size);
}

}  // namespace zephlan
