#include "scenery/TerrainShape.hpp"

#include <algorithm>
#include <cmath>

#include "core/Zephlan.hpp"
#include "engine/math/Random.hpp"
#include "scenery/Noise.hpp"

namespace zephlan {

namespace {

float smoothstep01(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A ridge or peak profile: 1 on the crest, falling with zero slope at both ends over `t` in [0, 1].
float bump(float t) {
  if (t >= 1) return 0;
  float u = 1 - t * t;
  return u * u;
}

// A peak profile: pointed at the top, flattening toward the foot.
float peak(float t) { return t >= 1 ? 0 : std::pow(1 - t, 2.2f); }

// Joins two landforms without the crease a plain max leaves where they meet. The blend width shrinks
// with the lower of the two, so two stretches of bare floor stay at zero instead of rising.
float smoothMax(float a, float b, float k) {
  k = std::min(k, 0.5f * std::min(a, b));
  if (k < 1e-3f) return std::max(a, b);
  float h = std::clamp(0.5f + 0.5f * (a - b) / k, 0.0f, 1.0f);
  return b + (a - b) * h + k * h * (1 - h);
}

}  // namespace

TerrainShape::TerrainShape(const WorldParams& p) : p_(p) {
  Random r(static_cast<uint64_t>(static_cast<uint32_t>(p.seed)) * 0x9E3779B97F4A7C15ULL + 7);
  // Perlin repeats every 256 units; offsets inside that span give each seed its own piece of the domain.
  seedOffset_ = Vec3(r.range(0.0f, 200.0f), r.range(0.0f, 200.0f), r.range(0.0f, 200.0f));

  // Normalise so the highest summit stands at `summitHeight` whatever the noise did.
  float best = 0, bx = 0, bz = 0;
  const int n = 160;
  for (int iz = 0; iz <= n; ++iz)
    for (int ix = 0; ix <= n; ++ix) {
      float x = -p.size / 2 + p.size * ix / n, z = -p.size / 2 + p.size * iz / n;
      float h = natural(x, z);
      if (h > best) best = h, bx = x, bz = z;
    }
  // Refine around the coarse maximum: the true peak can sit between samples.
  float top = std::max(best, 1.0f);
  float cell = p.size / n;
  for (int iz = -10; iz <= 10; ++iz)
    for (int ix = -10; ix <= 10; ++ix) top = std::max(top, natural(bx + cell * ix / 10, bz + cell * iz / 10));
  scale_ = p.summitHeight / top;
  launchGround_ = natural(p.launchPosition.x, p.launchPosition.z) * scale_;
}

float TerrainShape::designed(float x, float z) const {
  const float s = p_.size / 10000;  // the layout is drawn for a 10 km square and scales with it
  auto sq = [](float v) { return v * v; };
  // Warp the plan so the valley walls and ridge lines wander like real ones instead of running straight.
  // Near the launch the warp fades out, so the take-off keeps its height on the ridge for every seed.
  float fromLaunch = std::hypot(x - p_.launchPosition.x, z - p_.launchPosition.z);
  float warp = smoothstep01((fromLaunch - 300 * s) / (2000 * s));
  float wx = x + warp * 1100 * s * fbm(x / (3200 * s) + seedOffset_.y, seedOffset_.z + 3.1f, z / (3200 * s), 3);
  float wz = z + warp * 700 * s * fbm(x / (3200 * s), seedOffset_.x + 7.3f, z / (3200 * s) + seedOffset_.y, 3);
  x = wx;
  z = wz;

  // North ridge, running east-west; its long south face takes the usual wind.
  float crestZ = s * (3000 + 250 * std::sin(x / (1700 * s)));
  float crestH = 700 + 110 * std::sin(x / (2300 * s) + 1.0f);
  float dz = z - crestZ;
  float north = crestH * bump(dz < 0 ? -dz / (2100 * s) : dz / (1700 * s));

  // The main summit sits on the ridge's western part.
  float rs = std::sqrt(sq(x + 1700 * s) + sq(z - 3500 * s));
  float summit = 1050 * (0.55f * peak(rs / (1500 * s)) + 0.45f * bump(rs / (2000 * s)));
  // A second peak where the east wall meets the ridge.
  float eastPeak = 860 * peak(std::sqrt(sq(x - 3600 * s) + sq(z - 3300 * s)) / (1500 * s));

  // Valley walls to the west and east, and low hills closing the valley to the south.
  float west = (640 + 90 * std::sin(z / (1300 * s))) * bump(std::abs(x + 4300 * s) / (1500 * s));
  float east = (560 + 80 * std::sin(z / (1100 * s) + 2.0f)) * bump(std::abs(x - 4400 * s) / (1400 * s));
  float south = (300 + 60 * std::sin(x / (900 * s))) * bump(std::abs(z + 4900 * s) / (1300 * s));
  // Spurs reaching into the valley from the walls, off the line of the usual glide from the launch.
  float spurW = 260 * bump(std::sqrt(sq((x + 2900 * s) / 1.8f) + sq(z + 900 * s)) / (900 * s));
  float spurE = 200 * bump(std::sqrt(sq((x - 3100 * s) / 1.6f) + sq(z + 2600 * s)) / (800 * s));

  const float k = 90;
  float h = smoothMax(north, summit, k);
  h = smoothMax(h, eastPeak, k);
  h = smoothMax(h, west, k);
  h = smoothMax(h, east, k);
  h = smoothMax(h, south, k);
  h = smoothMax(h, spurW, k);
  h = smoothMax(h, spurE, k);
  return h;
}

float TerrainShape::noise(float x, float z, float base) const {
  const float s = p_.size / 10000;
  float nx = x / (1800 * s) + seedOffset_.x, nz = z / (1800 * s) + seedOffset_.z;
  // Ridged detail grows with the height, so the floor stays smooth and the mountains get gullies.
  float ridged = ridgedFbm(nx, seedOffset_.y, nz, 6) - 0.45f;
  float rough = std::pow(std::clamp(base / 1050.0f, 0.0f, 1.0f), 0.6f);
  float detail = 320 * rough * ridged;
  // Broad swells break the symmetry of the designed shapes.
  float swell = 90 * rough * fbm(x / (4000 * s) + seedOffset_.z, seedOffset_.x, z / (4000 * s) + seedOffset_.y, 3);
  // A few metres of undulation on the floor, so the meadows are not a table top.
  float meadow = 5 * fbm(x / (700 * s) + seedOffset_.y, seedOffset_.z, z / (700 * s) + seedOffset_.x, 3);
  return detail + swell + meadow;
}

float TerrainShape::natural(float x, float z) const {
  float base = designed(x, z);
  return base + noise(x, z, base);
}

float TerrainShape::height(float x, float z) const {
  float h = natural(x, z) * scale_;

  // Take-off ramp: a plane falling toward the launch heading, blended into the slope around it.
  {
    float hd = p_.launchHeading * kDeg2Rad;
    float dx = std::sin(hd), dz = std::cos(hd);
    float rx = x - p_.launchPosition.x, rz = z - p_.launchPosition.z;
    float r = std::sqrt(rx * rx + rz * rz);
    float falloff = 3 * p_.launchRadius;
    if (r < p_.launchRadius + falloff) {
      float plane = launchGround_ - std::tan(p_.launchSlope * kDeg2Rad) * (rx * dx + rz * dz);
      float w = 1 - smoothstep01((r - p_.launchRadius) / falloff);
      h = h + (plane - h) * w;
    }
  }

  // Landing field: level at the floor, blended out over a margin.
  {
    const float margin = 150;
    float ex = std::abs(x - p_.landingFieldPosition.x) - p_.landingFieldSize.x / 2;
    float ez = std::abs(z - p_.landingFieldPosition.z) - p_.landingFieldSize.y / 2;
    float e = std::sqrt(std::max(ex, 0.0f) * std::max(ex, 0.0f) + std::max(ez, 0.0f) * std::max(ez, 0.0f));
    if (e < margin) {
      float w = 1 - smoothstep01(e / margin);
      h = h * (1 - w);
    }
  }
  return p_.floorHeight + h;
}

Vec3 TerrainShape::normal(float x, float z) const {
  float e = std::max(p_.spacing(), 1.0f);
  float dx = height(x + e, z) - height(x - e, z);
  float dz = height(x, z + e) - height(x, z - e);
  return glm::normalize(Vec3(-dx, 2 * e, -dz));
}

float TerrainShape::slopeDegrees(float x, float z) const {
  return std::acos(std::clamp(normal(x, z).y, -1.0f, 1.0f)) * kRad2Deg;
}

}  // namespace zephlan
