#pragma once
#include <memory>
// Cuts a height field into square chunks and builds each chunk's mesh at a level of detail: level L
// takes every 2^L-th sample. Chooses the level of each chunk from its distance to the viewer. Pure
// data, so the choice and the triangle counts can be checked without a GPU.
#include <vector>

#include "engine/math/HeightField.hpp"
#include "engine/math/MeshData.hpp"

namespace zl {

class TerrainRenderer;

struct TerrainStyle {
  Color low, high, rock, snow;
  float rockSlopeStart = 28, rockSlopeFull = 42, snowHeight = 0.7f, snowSlopeMax = 45, skirtDepth = 30;
  float heightMin = 0, heightMax = 0;                // colour height range; max <= min: the field's own
  std::shared_ptr<const std::vector<float>> cover;   // per sample 0-1, or none
  std::shared_ptr<const std::vector<Color>> colors;  // per sample, replacing the grading, or none
  Color coverColor;
  float coverStrength = 0;
  static TerrainStyle from(const TerrainRenderer& r);
  bool operator==(const TerrainStyle&) const = default;
};

struct TerrainChunk {
  int cx = 0, cz = 0, lod = 0;
  Vec3 min, max;  // local bounds
};

class TerrainMesher {
 public:
  TerrainMesher(const HeightField& field, int chunkCells);

  int chunksX() const { return chunksX_; }
  int chunksZ() const { return chunksZ_; }
  int chunkCells() const { return cells_; }
  int maxUsefulLod() const;  // beyond this a chunk would have less than one cell a side

  // The chunks to draw for a viewer at `viewer` (local metres): each within `drawDistance`
  // (nearest point of its bounds), at level floor(log2(distance / lodDistance)) + 1 beyond lodDistance,
  // at most maxLod.
  std::vector<TerrainChunk> select(Vec3 viewer, float drawDistance, float lodDistance, int maxLod) const;
  static int lodFor(float distance, float lodDistance, int maxLod);
  size_t triangles(int lod) const;  // of one chunk mesh at that level, skirts included

  MeshData build(int cx, int cz, int lod, const TerrainStyle& style) const;  // local coordinates
  Vec3 chunkMin(int cx, int cz) const;
  Vec3 chunkMax(int cx, int cz) const;

 private:
  const HeightField& f_;
  int cells_;
  int chunksX_ = 0, chunksZ_ = 0;
  float minH_ = 0, maxH_ = 0;
  std::vector<Vec2> heightRange_;  // per chunk: min, max height
};

}  // namespace zl
