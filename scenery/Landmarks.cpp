#include "scenery/Landmarks.hpp"

#include <algorithm>
#include <cmath>

#include "core/Zephlan.hpp"
#include "scenery/WorldGen.hpp"

namespace zephlan {

namespace {

uint64_t mix64(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}
struct Dice {
  uint64_t state;
  float next() {
    state = mix64(state);
    return static_cast<float>(state >> 40) / 16777216.0f;  // [0, 1)
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

// The town sits on the floor east of the river, where the northern side valley opens: the real town
// stands at the foot of the massif's north-east spurs, across the river from them.
constexpr float kTownX = 2050, kTownZ = 180, kTownHalfX = 300, kTownHalfZ = 400;

// Keeps a triangle's front face toward `outward` (see the terrain mesher: in our left-handed space a
// front face's cross product points away from its outside).
void addTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
  Vec3 e = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
  if (glm::dot(e, outward) > 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

}  // namespace

const Landmark* ValleyLandmarks::find(const std::string& name) const {
  for (const Landmark& l : points)
    if (l.name == name) return &l;
  return nullptr;
}

ValleyLandmarks generateLandmarks(const TerrainShape& shape, const HeightField& ground) {
  const WorldParams& p = shape.params();
  const float s = p.size / 10000;
  const float half = p.size / 2;
  auto groundAt = [&](float x, float z) { return ground.heightAt(x + half, z + half); };
  ValleyLandmarks out;
  out.townCenter = Vec3(kTownX * s, 0, kTownZ * s);
  out.townCenter.y = groundAt(out.townCenter.x, out.townCenter.z);
  out.townHalfSize = Vec2(kTownHalfX * s, kTownHalfZ * s);

  // ---- the river, from the foot of the north ridge to the valley's south edge
  for (float z = TerrainShape::kRiverTopZ * s; z >= -half; z -= 10)
    out.river.push_back(Vec3(shape.riverX(z), shape.riverSurface(z), z));

  // Roads lie on the drawn ground; where one crosses the river it is a bridge over the water.
  auto onGround = [&](float x, float z) {
    float y = groundAt(x, z);
    if (z <= TerrainShape::kRiverTopZ * s && shape.riverDistance(x, z) < TerrainShape::kRiverHalfWidth + 12)
      y = std::max(y, shape.riverSurface(z) + 2.5f);
    return Vec3(x, y, z);
  };
  auto highwayX = [&](float z) { return shape.riverX(z) + s * (300 + 80 * std::sin(z / (1700 * s))); };

  // ---- the highway along the valley, on the river's east side, through the town
  {
    Road r;
    r.width = 9;
    for (float z = -half; z <= TerrainShape::kRiverTopZ * s - 100; z += 10)
      r.points.push_back(onGround(highwayX(z), z));
    out.roads.push_back(r);
  }
  // ---- the lane from the highway across the river to the landing field's east edge
  {
    Road r;
    float z = p.landingFieldPosition.z;
    float x1 = p.landingFieldPosition.x + p.landingFieldSize.x / 2 + 10;
    for (float x = highwayX(z); x >= x1; x -= 10) r.points.push_back(onGround(x, z));
    r.points.push_back(onGround(x1, z));
    out.roads.push_back(r);
  }
  // ---- up each side valley from the highway
  for (float vz : TerrainShape::kSideValleyZ) {
    Road r;
    r.width = 6;
    float z0 = vz * s;
    float start = highwayX(z0);
    for (float x = start; x <= half - 50; x += 10) {
      float axis = vz * s + 220 * s * std::sin(x / (800 * s) + vz);
      r.points.push_back(onGround(x, axis));
    }
    out.roads.push_back(r);
  }
  // ---- the town's grid of streets
  const float x0 = out.townCenter.x - out.townHalfSize.x, x1 = out.townCenter.x + out.townHalfSize.x;
  const float z0 = out.townCenter.z - out.townHalfSize.y, z1 = out.townCenter.z + out.townHalfSize.y;
  const float blockX = 120 * s, blockZ = 100 * s;
  for (float z = z0; z <= z1 + 1; z += blockZ) {
    Road r;
    r.width = 7;
    for (float x = x0; x <= x1 + 1; x += 10) r.points.push_back(onGround(x, z));
    out.roads.push_back(r);
  }
  for (float x = x0; x <= x1 + 1; x += blockX) {
    Road r;
    r.width = 7;
    for (float z = z0; z <= z1 + 1; z += 10) r.points.push_back(onGround(x, z));
    out.roads.push_back(r);
  }

  // ---- the town's houses: a few per block, lower toward the edges
  Dice dice{mix64(static_cast<uint64_t>(static_cast<uint32_t>(p.seed)) ^ 0x746f776eULL)};
  const Color walls[] = {{0.78f, 0.72f, 0.62f, 1},
                         {0.62f, 0.5f, 0.38f, 1},
                         {0.85f, 0.84f, 0.8f, 1},
                         {0.55f, 0.56f, 0.56f, 1},
                         {0.7f, 0.6f, 0.48f, 1}};
  const Color roofs[] = {
      {0.3f, 0.3f, 0.32f, 1}, {0.45f, 0.37f, 0.31f, 1}, {0.25f, 0.33f, 0.28f, 1}, {0.5f, 0.5f, 0.52f, 1}};
  for (float bz = z0; bz + blockZ <= z1 + 1; bz += blockZ)
    for (float bx = x0; bx + blockX <= x1 + 1; bx += blockX)
      for (int k = 0; k < 6; ++k) {
        // Two rows of three lots per block, set back from the streets.
        float lx = bx + blockX * (0.2f + 0.3f * (k % 3)), lz = bz + blockZ * (k < 3 ? 0.28f : 0.72f);
        float central = 1 - std::min(1.0f, std::hypot((lx - out.townCenter.x) / out.townHalfSize.x,
                                                      (lz - out.townCenter.z) / out.townHalfSize.y));
        if (dice.next() > 0.45f + 0.5f * central) continue;
        Building b;
        b.size = Vec3(dice.range(12, 26) * s, dice.range(5, 8) + 8 * central * dice.next(), dice.range(10, 20) * s);
        b.yaw = dice.range(-4, 4);
        float fx = lx + dice.range(-5, 5), fz = lz + dice.range(-4, 4);
        if (shape.riverDistance(fx, fz) < 60 || shape.slopeDegrees(fx, fz) > 10) continue;
        float foot = 1e9f;
        for (float cx : {-0.5f, 0.5f})
          for (float cz : {-0.5f, 0.5f}) foot = std::min(foot, groundAt(fx + cx * b.size.x, fz + cz * b.size.z));
        b.foot = Vec3(fx, foot, fz);
        b.wall = walls[static_cast<size_t>(dice.next() * 5) % 5];
        b.roof = roofs[static_cast<size_t>(dice.next() * 4) % 4];
        out.buildings.push_back(b);
      }

  // ---- the landing field's outline, closed
  {
    Vec3 c(p.landingFieldPosition.x, 0, p.landingFieldPosition.z);
    float hx = p.landingFieldSize.x / 2, hz = p.landingFieldSize.y / 2;
    const float corners[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (int k = 0; k < 4; ++k) {
      float ax = c.x + corners[k][0] * hx, az = c.z + corners[k][1] * hz;
      float bx = c.x + corners[k + 1][0] * hx, bz = c.z + corners[k + 1][1] * hz;
      int steps = static_cast<int>(std::hypot(bx - ax, bz - az) / 10);
      for (int i = 0; i < steps; ++i) {
        float t = static_cast<float>(i) / steps;
        out.fieldOutline.push_back(onGround(ax + (bx - ax) * t, az + (bz - az) * t));
      }
    }
    out.fieldOutline.push_back(out.fieldOutline.front());
  }

  // ---- named points for markers
  auto point = [&](const char* name, float x, float z) { out.points.push_back({name, Vec3(x, groundAt(x, z), z)}); };
  {
    // The summit: the highest drawn sample around the massif's top.
    float bx = TerrainShape::kSummitX * s, bz = TerrainShape::kSummitZ * s, best = -1e9f;
    for (float z = bz - 1200 * s; z <= bz + 1200 * s; z += ground.spacingZ())
      for (float x = bx - 1200 * s; x <= bx + 1200 * s; x += ground.spacingX())
        if (float h = groundAt(x, z); h > best) best = h, bx = x, bz = z;
    point("Summit", bx, bz);
  }
  point("Town", out.townCenter.x, out.townCenter.z);
  LaunchSite launch = launchPoint(shape);
  out.points.push_back({"Launch", launch.position});
  point("LandingField", p.landingFieldPosition.x, p.landingFieldPosition.z);
  point("SideValleyNorth", 3600 * s, TerrainShape::kSideValleyZ[0] * s + 220 * s * std::sin(3600.0f / 800 + 250));
  point("SideValleySouth", 3600 * s, TerrainShape::kSideValleyZ[1] * s + 220 * s * std::sin(3600.0f / 800 - 2900));
  return out;
}

MeshData ribbonMesh(const ValleyLandmarks& l, const TerrainShape& shape, float lift) {
  (void)shape;
  MeshData m;
  const Vec3 up(0, 1, 0);
  auto strip = [&](const std::vector<Vec3>& pts, float width, Color c, float raise) {
    if (pts.size() < 2) return;
    auto base = static_cast<uint32_t>(m.positions.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      Vec3 a = pts[i > 0 ? i - 1 : 0], b = pts[std::min(i + 1, pts.size() - 1)];
      Vec3 d = b - a;
      d.y = 0;
      float len = glm::length(d);
      Vec3 side = len > 1e-4f ? Vec3(d.z, 0, -d.x) / len * (width / 2) : Vec3(width / 2, 0, 0);
      for (Vec3 v : {pts[i] - side, pts[i] + side}) {
        m.positions.push_back(v + Vec3(0, raise, 0));
        m.normals.push_back(up);
        m.colors.push_back(c);
      }
    }
    for (uint32_t i = 0; i + 1 < pts.size(); ++i) {
      uint32_t a = base + 2 * i, b = a + 1, c2 = a + 3, d2 = a + 2;
      addTriangle(m, a, b, c2, up);
      addTriangle(m, a, c2, d2, up);
    }
  };
  strip(l.river, 2 * TerrainShape::kRiverHalfWidth - 12, Color{0.2f, 0.33f, 0.38f, 1}, 0);
  // The landing field's edge, marked out in white so it reads from the launch.
  if (!l.fieldOutline.empty()) strip(l.fieldOutline, 6, Color{0.92f, 0.92f, 0.88f, 1}, lift);
  for (size_t i = 0; i < l.roads.size(); ++i) {
    // The highway and the field's lane are paved; the side valleys' roads are gravel.
    bool gravel = i == 2 || i == 3;
    strip(l.roads[i].points, l.roads[i].width, gravel ? Color{0.62f, 0.58f, 0.5f, 1} : Color{0.34f, 0.34f, 0.35f, 1},
          lift);
  }
  return m;
}

MeshData buildingsMesh(const std::vector<Building>& buildings) {
  MeshData m;
  for (const Building& b : buildings) {
    float c = std::cos(b.yaw * kDeg2Rad), sn = std::sin(b.yaw * kDeg2Rad);
    auto place = [&](float x, float y, float z) { return b.foot + Vec3(c * x + sn * z, y, -sn * x + c * z); };
    auto turn = [&](Vec3 n) { return Vec3(c * n.x + sn * n.z, n.y, -sn * n.x + c * n.z); };
    float hx = b.size.x / 2, hz = b.size.z / 2, top = b.size.y, bottom = -1.5f;  // sunk into sloping ground
    auto face = [&](Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n, Color col) {
      auto base = static_cast<uint32_t>(m.positions.size());
      for (Vec3 v : {p0, p1, p2, p3}) {
        m.positions.push_back(v);
        m.normals.push_back(n);
        m.colors.push_back(col);
      }
      addTriangle(m, base, base + 1, base + 2, n);
      addTriangle(m, base, base + 2, base + 3, n);
    };
    Vec3 a0 = place(-hx, bottom, -hz), a1 = place(hx, bottom, -hz), a2 = place(hx, bottom, hz),
         a3 = place(-hx, bottom, hz);
    Vec3 t0 = place(-hx, top, -hz), t1 = place(hx, top, -hz), t2 = place(hx, top, hz), t3 = place(-hx, top, hz);
    face(a0, a1, t1, t0, turn(Vec3(0, 0, -1)), b.wall);
    face(a1, a2, t2, t1, turn(Vec3(1, 0, 0)), b.wall);
    face(a2, a3, t3, t2, turn(Vec3(0, 0, 1)), b.wall);
    face(a3, a0, t0, t3, turn(Vec3(-1, 0, 0)), b.wall);
    face(t0, t1, t2, t3, Vec3(0, 1, 0), b.roof);
  }
  return m;
}

}  // namespace zephlan
