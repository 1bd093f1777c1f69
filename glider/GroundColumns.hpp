#pragma once
// What a ray straight down would meet, answered from the terrain tiles' own heights where the answer is
// certain. The wind parcels cast a 1000 m ray down every physics step to learn whether they are under the
// ground; far from the surface, inside one tile, with nothing else on the ground layers near, the tile's
// height at that point already says it. Near the surface, a tile's edge or anything else on those layers
// (a town's houses), and whenever what lies on them may have changed, the answer is "unknown": cast the ray.
//
// Certain means the ray would answer the same: every collider on the layers is surveyed (a collider of a
// kind the survey cannot place, a trigger or a body on them turns the shortcut off); the survey is made
// again when components or tags on those layers change, or objects move onto or off them; a tile is used
// only while its transform, its field and its heights buffer are the ones surveyed, a physics step has
// placed it since, and no body carries it; and a point must lie clear of the surface by a margin far
// above the physics world's rounding. Heights or triangles edited in place count once the collider is
// refreshed, as the collider asks anyway.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class HeightField;
class TerrainCollider;
class TerrainData;
class MeshCollider;
}  // namespace zl

namespace zephlan {

class GroundColumns {
 public:
  enum class Answer { Unknown, Hit, Miss };

  static GroundColumns& of(World& world);  // one per World, made on first use, gone with the World

  // A ray from `origin` straight down, `reach` metres long, on `mask`'s layers: Hit when it is certain to
  // meet a collider whose object is tagged `tag` first, Miss when it is certain to meet none.
  Answer down(Vec3 origin, float reach, LayerMask mask, const std::string& tag);

  static constexpr float kMargin = 0.05f;  // metres clear of the surface and inside a tile's edges

 private:
  explicit GroundColumns(World& world) : world_(world) {}

  struct Tile {
    Ref<TerrainCollider> collider;
    Ref<TerrainData> data;
    const HeightField* field = nullptr;
    const float* heights = nullptr;
    size_t heightCount = 0;
    uint64_t stamp = 0;  // the transform's chain stamp when surveyed
    float x0 = 0, y0 = 0, z0 = 0, sizeX = 0, sizeZ = 0;
  };
  // A collider on the layers whose column always takes the ray, by its padded bounds: a mesh (a town's
  // houses), or a tile whose tag is not the one asked for.
  struct Blocker {
    Ref<Collider> collider;
    Ref<TerrainData> data;  // a tile's
    uint64_t stamp = 0;
    const void* shape = nullptr;  // the mesh or the field the bounds were taken from
    size_t points = 0;            // its positions or heights
    Vec3 primitiveSize{0, 0, 0}, center{0, 0, 0};
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  };
  struct Survey {
    uint32_t mask = 0;
    std::string tag;
    uint64_t key = ~uint64_t(0);
    bool usable = false;
    bool stale = false;  // a surveyed transform moved: look again once the rate allows
    double madeAt = 0, trustedFrom = 0;
    std::vector<Tile> tiles;
    std::vector<Blocker> blockers;
    // A grid over the entries' padded bounds: each cell lists the entries meeting it (tiles by index,
    // blockers by index with the top bit set).
    float gridX0 = 0, gridZ0 = 0, cell = 1;
    int cellsX = 0, cellsZ = 0;
    std::vector<uint32_t> cellStart, cellItems;
  };

  uint64_t keyOf(uint32_t mask) const;
  static bool blockerHolds(const Blocker& b);
  void make(Survey& s);
  Answer answer(Survey& s, Vec3 origin, float reach);

  World& world_;
  std::vector<Survey> surveys_;
};

}  // namespace zephlan
