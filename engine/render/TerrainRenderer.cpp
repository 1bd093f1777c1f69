/*
 * Registers the terrain renderer's tunable settings with the type builder, pairing each string
 * name with a member pointer; nothing is drawn here.
 */
#include "engine/render/TerrainRenderer.hpp"

#include "engine/render/RenderList.hpp"

namespace zl {

// A field added to the class has to be listed here as well to be registered. coverMask, colorMap
// and the version counter are not listed, so they are reached from code alone.
void TerrainRenderer::reflect(TypeBuilder<TerrainRenderer>& t) {
  t.field("coverColor", &TerrainRenderer::coverColor)
      .field("coverStrength", &TerrainRenderer::coverStrength)
      .field("detailStrength", &TerrainRenderer::detailStrength)
      .field("lowColor", &TerrainRenderer::lowColor)
      .field("highColor", &TerrainRenderer::highColor)
      .field("rockColor", &TerrainRenderer::rockColor)
      .field("snowColor", &TerrainRenderer::snowColor)
      .field("rockSlopeStart", &TerrainRenderer::rockSlopeStart)
      .field("rockSlopeFull", &TerrainRenderer::rockSlopeFull)
      .field("snowHeight", &TerrainRenderer::snowHeight)
      .field("snowSlopeMax", &TerrainRenderer::snowSlopeMax)
      .field("colorHeightMin", &TerrainRenderer::colorHeightMin)
      .field("colorHeightMax", &TerrainRenderer::colorHeightMax)
      .field("chunkCells", &TerrainRenderer::chunkCells)
      .field("lodDistance", &TerrainRenderer::lodDistance)
      .field("maxLod", &TerrainRenderer::maxLod)
      .field("skirtDepth", &TerrainRenderer::skirtDepth);
}

}  // namespace zl
