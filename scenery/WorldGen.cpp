#include "scenery/WorldGen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/Zephlan.hpp"
#include "scenery/GroundCover.hpp"
#include "scenery/Noise.hpp"

namespace zephlan {

namespace {

// Per-spot random numbers from the spot's grid index, so a tree does not move when the tiles are cut
// differently or another spot changes.
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}
struct SpotRandom {
  uint64_t state;
  float next() {
    state = mix(state);
    return static_cast<float>(state >> 40) / 16777216.0f;  // [0, 1)
  }
};

// Runs fn(begin, end) over [0, rows) in contiguous bands, one per hardware thread. World generation is
// a pure function of the spot, so the bands give exactly what one loop gives, in a fraction of the
// load time; the caller joins the bands' results in band order.
template <class Fn>
void inBands(int rows, int bands, Fn fn) {
  if (bands <= 1) {
    fn(0, rows, 0);
    return;
  }
  std::vector<std::thread> threads;
  for (int b = 1; b < bands; ++b) threads.emplace_back([&, b] { fn(rows * b / bands, rows * (b + 1) / bands, b); });
  fn(0, rows / bands, 0);
  for (auto& t : threads) t.join();
}

int bandCount(int rows) {
  int hw = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(hw, 1, std::clamp(rows / 8, 1, 16));
}

}  // namespace

HeightField generateHeights(const TerrainShape& shape) {
  const WorldParams& p = shape.params();
  int n = p.samplesPerSide();
  HeightField f(n, n, p.size, p.size);
  float step = p.spacing();
  inBands(n, bandCount(n), [&](int z0, int z1, int) {
    for (int iz = z0; iz < z1; ++iz)
      for (int ix = 0; ix < n; ++ix) f.set(ix, iz, shape.height(-p.size / 2 + ix * step, -p.size / 2 + iz * step));
  });
  return f;
}

HeightField generateHeights(const WorldParams& p) { return generateHeights(TerrainShape(p)); }

HeightField tileHeights(const HeightField& all, const WorldParams& p, int tileX, int tileZ) {
  int n = p.samplesPerTile;
  HeightField f(n, n, p.tileSize(), p.tileSize());
  int ox = tileX * (n - 1), oz = tileZ * (n - 1);
  for (int iz = 0; iz < n; ++iz)
    for (int ix = 0; ix < n; ++ix) f.set(ix, iz, all.at(ox + ix, oz + iz));
  return f;
}

Vec3 tileCorner(const WorldParams& p, int tileX, int tileZ) {
  return Vec3(-p.size / 2 + tileX * p.tileSize(), 0, -p.size / 2 + tileZ * p.tileSize());
}

Vec3 tileCenter(const WorldParams& p, int tileX, int tileZ) {
  return tileCorner(p, tileX, tileZ) + Vec3(p.tileSize() / 2, 0, p.tileSize() / 2);
}

int tileIndexOf(const WorldParams& p, float x, float z) {
  int tx = std::clamp(static_cast<int>(std::floor((x + p.size / 2) / p.tileSize())), 0, p.tilesPerSide - 1);
  int tz = std::clamp(static_cast<int>(std::floor((z + p.size / 2) / p.tileSize())), 0, p.tilesPerSide - 1);
  return tz * p.tilesPerSide + tx;
}

LaunchSite launchPoint(const TerrainShape& shape) {
  const WorldParams& p = shape.params();
  LaunchSite s;
  s.position = Vec3(p.launchPosition.x, shape.height(p.launchPosition.x, p.launchPosition.z), p.launchPosition.z);
  s.heading = p.launchHeading;
  s.direction = Vec3(std::sin(p.launchHeading * kDeg2Rad), 0, std::cos(p.launchHeading * kDeg2Rad));
  return s;
}

LaunchSite launchPoint(const WorldParams& p) { return launchPoint(TerrainShape(p)); }

LandingField landingField(const WorldParams& p) {
  return LandingField{Vec3(p.landingFieldPosition.x, p.floorHeight, p.landingFieldPosition.z), p.landingFieldSize};
}

namespace {

// The trees of the spot rows [z0, z1), in row order.
void plantRows(const TerrainShape& shape, const HeightField& ground, const LaunchSite& launch,
               const LandingField& field, uint64_t seedBits, int z0, int z1, std::vector<TreeInstance>& out) {
  const WorldParams& p = shape.params();
  const float s = p.size / 10000;
  const int n = static_cast<int>(std::floor(p.size / p.treeSpacing));
  for (int iz = z0; iz < z1; ++iz)
    for (int ix = 0; ix < n; ++ix) {
      SpotRandom r{seedBits ^ mix((static_cast<uint64_t>(iz) << 32) | static_cast<uint32_t>(ix))};
      // Jittered inside its cell so the forest shows no rows.
      float x = -p.size / 2 + (ix + 0.1f + 0.8f * r.next()) * p.treeSpacing;
      float z = -p.size / 2 + (iz + 0.1f + 0.8f * r.next()) * p.treeSpacing;

      // Forests grow in patches, mostly on the shaded north- and east-facing slopes.
      if (r.next() > p.forestDensity) continue;
      if (forestSuitability(shape, x, z) < 0) continue;

      // The foot stands on the sampled surface the collider and renderer use, not the exact function.
      float y = ground.heightAt(x + p.size / 2, z + p.size / 2);
      float above = y - p.floorHeight;
      // The tree line and the lower edge are ragged, not contour lines.
      float jitter = 60 * perlin(x / (300 * s) + 7.7f, 3.3f, z / (300 * s) + 1.9f);
      if (above < p.forestMinHeight + 0.3f * jitter || above > p.forestMaxHeight + jitter) continue;
      if (shape.slopeDegrees(x, z) > p.forestMaxSlope) continue;

      if (field.contains(x, z, 80)) continue;
      // Clear the launch and the first stretch of flight below it, so a take-off never skims a crown.
      float lx = x - launch.position.x, lz = z - launch.position.z;
      float along = lx * launch.direction.x + lz * launch.direction.z;
      float across = std::abs(lx * launch.direction.z - lz * launch.direction.x);
      if (lx * lx + lz * lz < (p.launchRadius + 120) * (p.launchRadius + 120)) continue;
      if (along > 0 && along < 500 && across < 120 + 0.3f * along) continue;

      TreeInstance t;
      t.height = p.treeHeightMin + (p.treeHeightMax - p.treeHeightMin) * r.next();
      t.radius = t.height * 0.25f;  // the drawn conifer's crown
      t.yaw = 360 * r.next();
      t.position = Vec3(x, y, z);
      out.push_back(t);
    }
}

}  // namespace

std::vector<TreeInstance> generateTrees(const TerrainShape& shape, const HeightField& ground) {
  const WorldParams& p = shape.params();
  std::vector<TreeInstance> out;
  if (p.treeSpacing <= 0 || p.forestDensity <= 0) return out;
  LaunchSite launch = launchPoint(shape);
  LandingField field = landingField(p);
  const int n = static_cast<int>(std::floor(p.size / p.treeSpacing));
  const uint64_t seedBits = mix(static_cast<uint64_t>(static_cast<uint32_t>(p.seed)) ^ 0x7472656573ULL);

  const int bands = bandCount(n);
  std::vector<std::vector<TreeInstance>> perBand(static_cast<size_t>(bands));
  inBands(n, bands, [&](int z0, int z1, int band) {
    plantRows(shape, ground, launch, field, seedBits, z0, z1, perBand[static_cast<size_t>(band)]);
  });
  for (auto& b : perBand) out.insert(out.end(), b.begin(), b.end());
  return out;
}

std::vector<TreeInstance> generateTrees(const WorldParams& p) {
  TerrainShape shape(p);
  return generateTrees(shape, generateHeights(shape));
}

uint64_t heightsHash(const HeightField& f) {
  uint64_t h = 1469598103934665603ULL;
  auto eat = [&](const void* data, size_t n) {
    auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
  };
  int dims[2] = {f.samplesX(), f.samplesZ()};
  eat(dims, sizeof dims);
  eat(f.heights().data(), f.heights().size() * sizeof(float));
  return h;
}

}  // namespace zephlan
