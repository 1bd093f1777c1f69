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
  // Near the launch the warp fades out, so the take-off keeps its height on the ridge for every seed;
  // the massif moves less than the walls, so it stays on the valley's west side.
  float fromLaunch = std::hypot(x - p_.launchPosition.x, z - p_.launchPosition.z);
  float warp = smoothstep01((fromLaunch - 300 * s) / (2000 * s));
  float wx = x + warp * 500 * s * fbm(x / (3200 * s) + seedOffset_.y, seedOffset_.z + 3.1f, z / (3200 * s), 3);
  float wz = z + warp * 450 * s * fbm(x / (3200 * s), seedOffset_.x + 7.3f, z / (3200 * s) + seedOffset_.y, 3);
  x = wx;
  z = wz;

  // North ridge, running east-west and closing the valley; its long south face takes the usual wind.
  float crestZ = s * (3000 + 250 * std::sin(x / (1700 * s)));
  float crestH = 880 + 130 * std::sin(x / (2300 * s) + 1.0f);
  float dz = z - crestZ;
  float north = crestH * bump(dz < 0 ? -dz / (2100 * s) : dz / (1700 * s));
  // Its western shoulder, and a peak where the east wall meets it.
  float shoulder = 760 * (0.55f * peak(std::sqrt(sq(x + 1700 * s) + sq(z - 3500 * s)) / (1500 * s)) +
                          0.45f * bump(std::sqrt(sq(x + 1700 * s) + sq(z - 3500 * s)) / (2000 * s)));
  float eastPeak = 800 * peak(std::sqrt(sq(x - 3600 * s) + sq(z - 3300 * s)) / (1500 * s));

  // The main summit's massif on the west side of the valley: a cone falling about 1,000 m in 3 km
  // toward the floor, split into spurs by gullies that run down its flanks. The spurs are where a
  // pilot finds the sunny faces and the crests; the gullies are the drainages between them.
  float mx = x - kSummitX * s, mz = z - kSummitZ * s;
  // Shorter toward the valley, longer into the west wall it joins.
  float reach = s * (3600 - 1000 * smoothstep01((mx + 800 * s) / (1600 * s)));
  float r = std::sqrt(sq(mx) + sq(mz));
  float t = r / reach;
  float massif = 0;
  if (t < 1) {
    float cone = std::pow(1 - t, 1.5f);  // concave: steep below the top, easing toward the foot
    // Spurs radiate from the summit; their line wanders with the distance so they curve and fork like
    // real ones instead of a star's rays. Noise read on the unit circle keeps the angle seamless.
    float ca = mx / std::max(r, 1.0f), sa = mz / std::max(r, 1.0f);
    float bend = 0.9f * fbm(mx / (1300 * s) + seedOffset_.x, 4.2f, mz / (1300 * s) + seedOffset_.z, 3);
    float ang = std::atan2(mz, mx) + bend + 0.5f * t;
    float crest = 1 - std::fabs(std::sin(3.5f * ang));  // 1 on a spur, 0 in a gully; sharp crests
    float depth = 0.6f + 0.5f * fbm(2 * ca + seedOffset_.y, 2 * sa, seedOffset_.x + 8.8f, 2);
    // Gullies deepen down the flank, where the spurs stand farther apart, and fade out on the foot.
    float gully = 0.38f * depth * smoothstep01((t - 0.05f) / 0.5f) * (1 - smoothstep01((t - 0.7f) / 0.3f));
    massif = 1250 * cone * (1 - gully * (1 - crest * crest));
  }

  // Valley walls to the west and east, and low hills closing the valley to the south.
  float west = (640 + 90 * std::sin(z / (1300 * s))) * bump(std::abs(x + 4300 * s) / (1500 * s));
  float east = (600 + 80 * std::sin(z / (1100 * s) + 2.0f)) * bump(std::abs(x - 4250 * s) / (1400 * s));
  // Side valleys open from the east: each cuts the east wall down to a floor rising gently inland.
  for (float vz : {kSideValleyZ[0], kSideValleyZ[1]}) {
    float axis = vz * s + 220 * s * std::sin(x / (800 * s) + vz);
    float across = std::abs(z - axis) / (520 * s);
    float inland = smoothstep01((x - 2300 * s) / (900 * s));
    float cut = bump(across) * inland;
    float valleyFloor = 30 + 0.06f * std::max(x - 2800 * s, 0.0f) / s;
    east = east + (std::min(east, valleyFloor) - east) * cut;
  }
  float south = (300 + 60 * std::sin(x / (900 * s))) * bump(std::abs(z + 4900 * s) / (1300 * s));

  const float k = 90;
  float h = smoothMax(north, shoulder, k);
  h = smoothMax(h, eastPeak, k);
  h = smoothMax(h, massif, k);
  h = smoothMax(h, west, k);
  h = smoothMax(h, east, k);
  h = smoothMax(h, south, k);
  return h;
}

float TerrainShape::noise(float x, float z, float base) const {
  const float s = p_.size / 10000;
  float nx = x / (1800 * s) + seedOffset_.x, nz = z / (1800 * s) + seedOffset_.z;
  // Ridged detail grows with the height, so the floor stays smooth and the mountains get gullies.
  float rough = std::pow(std::clamp(base / 1050.0f, 0.0f, 1.0f), 0.6f);
  float ridged = ridgedFbm(nx, seedOffset_.y, nz, 6) - 0.45f;
  // A finer ridged layer cut into the slopes: side gullies and rock ribs a few hundred metres apart,
  // the sharp crests that smooth noise never makes.
  float fine = ridgedFbm(x / (520 * s) + seedOffset_.z, seedOffset_.x + 1.7f, z / (520 * s) + seedOffset_.y, 4) - 0.45f;
  float detail = rough * (300 * ridged + 105 * fine);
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

float TerrainShape::riverX(float z) const {
  const float s = p_.size / 10000;
  return s * (1500 + 200 * std::sin(z / (1100 * s)) + 120 * std::sin(z / (430 * s) + 1));
}

float TerrainShape::riverBed(float z) const {
  const float s = p_.size / 10000;
  // A steady fall of about 1 m in 1.1 km downstream (southward), as a valley river on its own gravel.
  return -2.5f - 0.0009f * std::max(kRiverTopZ * s - z, 0.0f) / s;
}

float TerrainShape::riverSurface(float z) const { return p_.floorHeight + riverBed(z) + 1.2f; }

float TerrainShape::riverDistance(float x, float z) const {
  const float s = p_.size / 10000;
  float slope = 200 / 1100.0f * std::cos(z / (1100 * s)) + 120 / 430.0f * std::cos(z / (430 * s) + 1);
  return std::abs(x - riverX(z)) / std::sqrt(1 + slope * slope);
}

float TerrainShape::carveRiver(float x, float z, float h) const {
  const float s = p_.size / 10000;
  float along = 1 - smoothstep01((z - kRiverTopZ * s) / (250 * s));  // it starts at the ridge's foot
  if (along <= 0) return h;
  float d = riverDistance(x, z);
  if (d > 1200 * s) return h;
  float bed = riverBed(z);
  // Through higher ground (the hills closing the valley to the south) the river has cut a V-shaped gap.
  float carved = std::min(h, bed + std::max(d - kRiverHalfWidth, 0.0f) * 0.35f);
  // The bed itself is level across, also where the meadows around it dip lower.
  float w = 1 - smoothstep01((d - kRiverHalfWidth) / 10);
  carved += (bed - carved) * w;
  return h + (carved - h) * along;
}

float TerrainShape::height(float x, float z) const {
  float h = carveRiver(x, z, natural(x, z) * scale_);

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

  // Landing field: level at the floor with a level apron around it (the massif's foot comes close on
  // the west), blended out over a margin.
  {
    const float apron = 40, margin = 150;
    float ex = std::abs(x - p_.landingFieldPosition.x) - p_.landingFieldSize.x / 2;
    float ez = std::abs(z - p_.landingFieldPosition.z) - p_.landingFieldSize.y / 2;
    float e = std::sqrt(std::max(ex, 0.0f) * std::max(ex, 0.0f) + std::max(ez, 0.0f) * std::max(ez, 0.0f));
    if (e < apron + margin) {
      float w = 1 - smoothstep01((e - apron) / margin);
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
