#include "scenery/ThermalSites.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/Zephlan.hpp"
#include "scenery/WorldGen.hpp"

namespace zephlan {

namespace {

// Trees bucketed on a coarse grid, for "how many trunks within r of here".
class TreeGrid {
 public:
  TreeGrid(const std::vector<TreeInstance>& trees, float cell) : cell_(cell) {
    for (const TreeInstance& t : trees) cells_[key(cellOf(t.position.x), cellOf(t.position.z))].push_back(t.position);
  }
  // Trunks within r, and the distance to the nearest one (r if none is nearer).
  int count(float x, float z, float r, float& nearest) const {
    int n = 0;
    nearest = r;
    int cx0 = cellOf(x - r), cx1 = cellOf(x + r), cz0 = cellOf(z - r), cz1 = cellOf(z + r);
    for (int cz = cz0; cz <= cz1; ++cz)
      for (int cx = cx0; cx <= cx1; ++cx) {
        auto it = cells_.find(key(cx, cz));
        if (it == cells_.end()) continue;
        for (const Vec3& p : it->second) {
          float d = std::hypot(p.x - x, p.z - z);
          if (d < r) {
            ++n;
            nearest = std::min(nearest, d);
          }
        }
      }
    return n;
  }

 private:
  int cellOf(float v) const { return static_cast<int>(std::floor(v / cell_)); }
  static long long key(int x, int z) { return (static_cast<long long>(x) << 32) ^ static_cast<unsigned>(z); }
  float cell_;
  std::unordered_map<long long, std::vector<Vec3>> cells_;
};

}  // namespace

std::vector<ThermalSite> findThermalSites(const TerrainShape& shape, const HeightField& ground,
                                          const std::vector<TreeInstance>& trees, const ThermalSiteRules& rules) {
  const WorldParams& p = shape.params();
  const float half = p.size / 2;
  auto heightAt = [&](float x, float z) { return ground.heightAt(x + half, z + half); };
  const Vec3 toSun = glm::normalize(rules.toSun);
  const LaunchSite launch = launchPoint(shape);
  const LandingField field = landingField(p);
  const TreeGrid grid(trees, 100);
  const float spacing = std::max(rules.spacing, 10.0f);

  std::vector<ThermalSite> candidates;
  for (float z = -half + rules.edgeMargin; z <= half - rules.edgeMargin; z += spacing)
    for (float x = -half + rules.edgeMargin; x <= half - rules.edgeMargin; x += spacing) {
      const float h = heightAt(x, z);
      if (std::fabs(h - p.floorHeight) < rules.minAboveFloor) continue;
      if (field.contains(x, z)) continue;  // the field itself is for landing
      const float e = std::max(p.spacing(), 1.0f);
      const Vec3 n =
          glm::normalize(Vec3(heightAt(x - e, z) - heightAt(x + e, z), 2 * e, heightAt(x, z - e) - heightAt(x, z + e)));
      const float slope = std::acos(std::clamp(n.y, -1.0f, 1.0f)) * kRad2Deg;
      if (slope > rules.maxSlope) continue;
      float nearestTree = 0;
      const int treesNear = grid.count(x, z, 70, nearestTree);
      if (treesNear > 0 && nearestTree < rules.treeClearance) continue;

      // Sun: how much more sunlight the ground takes than level ground does.
      const float sun = std::max(glm::dot(n, toSun), 0.0f) - toSun.y;
      // Spurs and ridge ends stand above the ground around them and set thermals free.
      float ring = 0;
      for (int k = 0; k < 8; ++k) {
        float a = k * 3.14159265f / 4;
        ring += heightAt(x + 250 * std::cos(a), z + 250 * std::sin(a));
      }
      const float convex = h - ring / 8;
      const float spur = std::clamp(convex / 60, 0.0f, 1.0f) * (sun > -0.05f ? 1.0f : 0.3f);
      // The bowl below the launch gathers warm air that the launch's pilots look for first.
      const float lx = x - launch.position.x, lz = z - launch.position.z;
      const float along = lx * launch.direction.x + lz * launch.direction.z;
      const float across = std::fabs(lx * launch.direction.z - lz * launch.direction.x);
      const float bowl = (along > 250 && along < 1100 && across < 700 && convex < 0 && h < launch.position.y)
                             ? 0.7f * (1 - across / 700)
                             : 0.0f;
      // Edges: dry meadow beside the field, and the sunny side of a wood.
      const bool nearField = field.contains(x, z, 160) && !field.contains(x, z, 10);
      const float fieldEdge = nearField ? 0.55f : 0.0f;
      const float forestEdge = treesNear >= 3 && treesNear <= 30 ? 0.4f : 0.0f;

      struct Rule {
        float value;
        const char* kind;
      } all[] = {{sun * 3.0f, "sunny slope"},
                 {spur, "spur"},
                 {bowl, "launch bowl"},
                 {fieldEdge, "field edge"},
                 {forestEdge, "forest edge"}};
      float score = 0;
      const Rule* best = &all[0];
      for (const Rule& r : all) {
        score += std::max(r.value, 0.0f);
        if (r.value > best->value) best = &r;
      }
      if (score <= 0.15f) continue;
      candidates.push_back({Vec3(x, h, z), score, best->kind});
    }

  // Best first; equal scores keep grid order, so the choice is the same on every machine.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ThermalSite& a, const ThermalSite& b) { return a.score > b.score; });
  std::vector<ThermalSite> chosen;
  const float min2 = rules.minDistance * rules.minDistance;
  auto clear = [&](const ThermalSite& c) {
    return std::all_of(chosen.begin(), chosen.end(), [&](const ThermalSite& s) {
      float dx = s.position.x - c.position.x, dz = s.position.z - c.position.z;
      return dx * dx + dz * dz >= min2;
    });
  };
  // The best place of every kind first, so the rarer kinds (the field's edge, the bowl below the
  // launch) are not all crowded out by the many sunny slopes; then the rest best first.
  for (const char* kind : {"launch bowl", "field edge", "forest edge", "spur", "sunny slope"})
    for (const ThermalSite& c : candidates)
      if (c.kind == kind && static_cast<int>(chosen.size()) < rules.maxSites && clear(c)) {
        chosen.push_back(c);
        break;
      }
  for (const ThermalSite& c : candidates) {
    if (static_cast<int>(chosen.size()) >= rules.maxSites) break;
    if (clear(c)) chosen.push_back(c);
  }
  return chosen;
}

}  // namespace zephlan
