#pragma once
// Draws the TerrainData height field of its object, coloured by height and slope: grass in the valleys,
// rock on steep slopes, snow high up. Drawn in chunks whose resolution halves each time the distance
// doubles, so a large terrain keeps to the triangle budget.
#include <memory>
#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class TerrainRenderer : public RenderListed<TerrainRenderer> {
 public:
  Color lowColor{0.36f, 0.52f, 0.22f, 1};  // valley grass
  Color highColor{0.46f, 0.5f, 0.28f, 1};  // dry alpine grass just below the snow
  Color rockColor{0.45f, 0.42f, 0.38f, 1};
  Color snowColor{0.94f, 0.95f, 0.97f, 1};
  float rockSlopeStart = 28;  // degrees: rock begins to show
  float rockSlopeFull = 42;   // degrees: bare rock
  float snowHeight = 0.7f;    // fraction of the colour height range where snow lies
  // The heights (local metres) the colours are graded over. Tiles of one landscape give the same range
  // so their colours meet at the seams; while colorHeightMax <= colorHeightMin the field's own range is used.
  float colorHeightMin = 0;
  float colorHeightMax = 0;
  float snowSlopeMax = 45;  // degrees: snow does not hold on steeper ground
  // An optional cover drawn over the ground colours, one value 0-1 per height sample (forest seen from
  // afar, where its trees are no longer drawn); set from code before the renderer first draws.
  std::shared_ptr<const std::vector<float>> coverMask;
  Color coverColor{0.12f, 0.24f, 0.11f, 1};
  float coverStrength = 0.75f;
  // An optional ground colour per height sample, painted by whoever knows what grows there; while set it
  // replaces the grading by height and slope above (the cover is still drawn over it). Set from code.
  std::shared_ptr<const std::vector<Color>> colorMap;
  // A fine pattern in the ground's shading (0: none), so the ground still reads close up where one
  // colour per sample would be flat; it fades out with distance, where it would only flicker.
  float detailStrength = 0;
  int chunkCells = 32;      // cells along a chunk's side at full resolution (a power of two)
  float lodDistance = 500;  // metres: beyond this a chunk uses half the resolution, doubling on
  int maxLod = 5;           // coarsest level: chunkCells / 2^maxLod cells a side
  float skirtDepth = 30;    // metres: walls under chunk edges hide seams between levels

  void markChanged() { ++version_; }  // after the height field's values were changed in place
  uint64_t version() const { return version_; }

  static void reflect(TypeBuilder<TerrainRenderer>& t);

 private:
  uint64_t version_ = 0;
};

}  // namespace zl
