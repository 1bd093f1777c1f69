/*
 * Turns a grid of height samples into coloured triangle meshes, one square chunk at a time. The
 * constructor fixes the chunk size and records each chunk's height range, which chunkMin and
 * chunkMax turn into boxes. select measures the viewer's distance to those boxes and picks a level
 * for each chunk in range; build then makes the mesh of one chunk at one level. Heights are read
 * through a reference, so the field must outlive the mesher.
 */
#include "engine/render/TerrainMesher.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/TerrainRenderer.hpp"

namespace zl {

namespace {

// Eases from 0 at a to 1 at b; when b <= a it becomes a hard step at b, which avoids a division by
// zero. Midway t is 0.5 and the result is 0.25 * 2 = 0.5.
float smooth(float a, float b, float x) {
  if (b <= a) return x >= b ? 1.0f : 0.0f;
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// A fixed value in [-1, 1] per sample, so a vertex keeps its tint at every level of detail.
float sampleNoise(int x, int z) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xffff) / 32767.5f - 1.0f;
}

// The sample indices a chunk edge uses at a step; the chunk's last sample is always included.
std::vector<int> samplesAlong(int start, int end, int step) {
  std::vector<int> v;
  for (int i = start; i < end; i += step) v.push_back(i);
  v.push_back(end);
  return v;
}

}  // namespace

TerrainStyle TerrainStyle::from(const TerrainRenderer& r) {
  TerrainStyle s;
  s.low = r.lowColor;
  s.high = r.highColor;
  s.rock = r.rockColor;
  s.snow = r.snowColor;
  s.rockSlopeStart = r.rockSlopeStart;
  s.rockSlopeFull = r.rockSlopeFull;
  s.snowHeight = r.snowHeight;
  s.snowSlopeMax = r.snowSlopeMax;
  s.skirtDepth = r.skirtDepth;
  s.heightMin = r.colorHeightMin;
  s.heightMax = r.colorHeightMax;
  // The maps are shared, not copied, and the style's equality compares these pointers, so values
  // changed inside the same vector leave two styles equal.
  s.cover = r.coverMask;
  s.colors = r.colorMap;
  s.coverColor = r.coverColor;
  s.coverStrength = r.coverStrength;
  return s;
}

TerrainMesher::TerrainMesher(const HeightField& field, int chunkCells) : f_(field) {
  // A power of two, so every level's step divides the chunk evenly.
  cells_ = 1;
  while (cells_ * 2 <= std::max(chunkCells, 1)) cells_ *= 2;
  int cellsX = std::max(f_.samplesX() - 1, 0), cellsZ = std::max(f_.samplesZ() - 1, 0);
  // Rounded up, so a partial chunk covers the remainder: 99 cells in chunks of 32 give 4 chunks,
  // the last one 3 cells wide. A field with fewer than two samples along an axis has no chunks.
  chunksX_ = (cellsX + cells_ - 1) / cells_;
  chunksZ_ = (cellsZ + cells_ - 1) / cells_;
  minH_ = f_.minHeight();
  maxH_ = f_.maxHeight();
  heightRange_.resize(static_cast<size_t>(chunksX_) * chunksZ_);
  for (int cz = 0; cz < chunksZ_; ++cz)
    for (int cx = 0; cx < chunksX_; ++cx) {
      float lo = 1e30f, hi = -1e30f;
      int x1 = std::min((cx + 1) * cells_, f_.samplesX() - 1), z1 = std::min((cz + 1) * cells_, f_.samplesZ() - 1);
      for (int z = cz * cells_; z <= z1; ++z)
        for (int x = cx * cells_; x <= x1; ++x) {
          lo = std::min(lo, f_.at(x, z));
          hi = std::max(hi, f_.at(x, z));
        }
      heightRange_[static_cast<size_t>(cz) * chunksX_ + cx] = Vec2(lo, hi);
    }
}

int TerrainMesher::maxUsefulLod() const {
  int l = 0;
  while ((cells_ >> (l + 1)) >= 1) ++l;
  return l;
}

Vec3 TerrainMesher::chunkMin(int cx, int cz) const {
  Vec2 r = heightRange_[static_cast<size_t>(cz) * chunksX_ + cx];
  return Vec3(cx * cells_ * f_.spacingX(), r.x, cz * cells_ * f_.spacingZ());
}

Vec3 TerrainMesher::chunkMax(int cx, int cz) const {
  Vec2 r = heightRange_[static_cast<size_t>(cz) * chunksX_ + cx];
  return Vec3(std::min((cx + 1) * cells_, f_.samplesX() - 1) * f_.spacingX(), r.y,
              std::min((cz + 1) * cells_, f_.samplesZ() - 1) * f_.spacingZ());
}

int TerrainMesher::lodFor(float distance, float lodDistance, int maxLod) {
  if (lodDistance <= 0 || distance < lodDistance) return 0;
  // With lodDistance 500, a distance of 500 gives level 1 and 1200 gives floor(log2(2.4)) + 1 = 2.
  int lod = static_cast<int>(std::floor(std::log2(distance / lodDistance))) + 1;
  return std::clamp(lod, 0, std::max(maxLod, 0));
}

std::vector<TerrainChunk> TerrainMesher::select(Vec3 viewer, float drawDistance, float lodDistance, int maxLod) const {
  std::vector<TerrainChunk> out;
  int lodCap = std::min(maxLod, maxUsefulLod());
  for (int cz = 0; cz < chunksZ_; ++cz)
    for (int cx = 0; cx < chunksX_; ++cx) {
      Vec3 lo = chunkMin(cx, cz), hi = chunkMax(cx, cz);
      // For a viewer inside the box the nearest point is the viewer itself, so the distance is 0
      // and the chunk gets full resolution.
      Vec3 nearest = glm::clamp(viewer, lo, hi);
      float d = glm::length(viewer - nearest);
      if (d > drawDistance) continue;
      out.push_back({cx, cz, lodFor(d, lodDistance, lodCap), lo, hi});
    }
  return out;
}

size_t TerrainMesher::triangles(int lod) const {
  size_t n = static_cast<size_t>(std::max(cells_ >> std::clamp(lod, 0, maxUsefulLod()), 1));
  // Two triangles per cell, plus two per edge cell on four skirts: 32 cells a side give 2048 + 256
  // = 2304. A chunk cut short by the field's edge can have fewer.
  return 2 * n * n + 8 * n;
}

MeshData TerrainMesher::build(int cx, int cz, int lod, const TerrainStyle& s) const {
  MeshData m;
  int step = 1 << std::clamp(lod, 0, maxUsefulLod());
  int x0 = cx * cells_, z0 = cz * cells_;
  int x1 = std::min(x0 + cells_, f_.samplesX() - 1), z1 = std::min(z0 + cells_, f_.samplesZ() - 1);
  std::vector<int> xs = samplesAlong(x0, x1, step), zs = samplesAlong(z0, z1, step);
  int nx = static_cast<int>(xs.size()), nz = static_cast<int>(zs.size());
  // An empty style range falls back to the range of the whole field, not of the chunk, so colours
  // agree between chunks. The floor of 1e-3 keeps a flat field from dividing by zero.
  float lowH = s.heightMax > s.heightMin ? s.heightMin : minH_;
  float range = std::max((s.heightMax > s.heightMin ? s.heightMax : maxH_) - lowH, 1e-3f);
  float dx = f_.spacingX(), dz = f_.spacingZ();

  // Takes differences between full-resolution neighbours whatever the step, so a vertex has the
  // same normal at every level and on both sides of a chunk border. At the field's edge the
  // clamped index makes the difference one-sided, over the shorter span.
  auto sampleNormal = [&](int x, int z) {
    int xa = std::max(x - 1, 0), xb = std::min(x + 1, f_.samplesX() - 1);
    int za = std::max(z - 1, 0), zb = std::min(z + 1, f_.samplesZ() - 1);
    float gx = (f_.at(xb, z) - f_.at(xa, z)) / std::max((xb - xa) * dx, 1e-3f);
    float gz = (f_.at(x, zb) - f_.at(x, za)) / std::max((zb - za) * dz, 1e-3f);
    return glm::normalize(Vec3(-gx, 1, -gz));
  };
  auto colour = [&](int x, int z, float h, Vec3 n) {
    float slope = std::acos(std::clamp(n.y, -1.0f, 1.0f)) * kRad2Deg;
    float frac = (h - lowH) / range;
    float jitter = sampleNoise(x, z);
    size_t idx = static_cast<size_t>(z) * f_.samplesX() + x;
    if (s.colors && idx < s.colors->size()) {
      Color c = (*s.colors)[idx];
      if (s.cover && idx < s.cover->size())
        c = mix(c, s.coverColor, s.coverStrength * std::clamp((*s.cover)[idx], 0.0f, 1.0f));
      float shade = 1 + 0.05f * jitter;
      return Color{c.r * shade, c.g * shade, c.b * shade, 1};
    }
    Color c = mix(s.low, s.high, smooth(0.0f, s.snowHeight, frac + 0.05f * jitter));
    // Laid before rock and snow, so they hide the cover on steep or high ground.
    if (s.cover && idx < s.cover->size())
      c = mix(c, s.coverColor, s.coverStrength * std::clamp((*s.cover)[idx], 0.0f, 1.0f));
    c = mix(c, s.rock, smooth(s.rockSlopeStart, s.rockSlopeFull, slope + 4 * jitter));
    // Snow fades in over 0.03 either side of the snow line and out over 6 degrees either side of
    // the slope limit: with a limit of 45 it starts to thin at 39 and is gone at 51.
    float snow = smooth(s.snowHeight - 0.03f, s.snowHeight + 0.03f, frac + 0.04f * jitter) *
                 (1 - smooth(s.snowSlopeMax - 6, s.snowSlopeMax + 6, slope));
    c = mix(c, s.snow, snow);
    float shade = 1 + 0.05f * jitter;
    return Color{c.r * shade, c.g * shade, c.b * shade, 1};
  };

  m.positions.reserve(static_cast<size_t>(nx) * nz + 2 * (nx + nz));
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      int x = xs[i], z = zs[j];
      float h = f_.at(x, z);
      Vec3 n = sampleNormal(x, z);
      m.positions.push_back(Vec3(x * dx, h, z * dz));
      m.normals.push_back(n);
      m.colors.push_back(colour(x, z, h, n));
    }
  auto at = [&](int i, int j) { return static_cast<uint32_t>(j * nx + i); };
  // Seen from above, (a, b, c) with x then z winds as a front face in our left-handed space.
  for (int j = 0; j + 1 < nz; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
    }

  // Skirts: each edge copied `depth` lower; the wall faces out of the chunk.
  float depth = s.skirtDepth * static_cast<float>(step);
  auto skirt = [&](std::vector<uint32_t> edge, Vec3 outward) {
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (uint32_t v : edge) {
      m.positions.push_back(m.positions[v] - Vec3(0, depth, 0));
      m.normals.push_back(m.normals[v]);
      m.colors.push_back(m.colors[v]);
    }
    for (size_t k = 0; k + 1 < edge.size(); ++k) {
      uint32_t a = edge[k], b = edge[k + 1], c = base + static_cast<uint32_t>(k + 1),
               d = base + static_cast<uint32_t>(k);
      Vec3 e = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
      // The ground triangles, seen from above, have a cross product that points down, so a front
      // face's product points away from the side it is seen from. One pointing outward therefore
      // means the wall faces inward, and swapping b and d reverses both triangles. This lets the
      // edges be listed in either direction.
      if (glm::dot(e, outward) > 0) std::swap(b, d);
      m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
    }
  };
  std::vector<uint32_t> south, north, west, east;
  for (int i = 0; i < nx; ++i) {
    south.push_back(at(i, 0));
    north.push_back(at(i, nz - 1));
  }
  for (int j = 0; j < nz; ++j) {
    west.push_back(at(0, j));
    east.push_back(at(nx - 1, j));
  }
  skirt(south, Vec3(0, 0, -1));
  skirt(north, Vec3(0, 0, 1));
  skirt(west, Vec3(-1, 0, 0));
  skirt(east, Vec3(1, 0, 0));
  return m;
}

}  // namespace zl
