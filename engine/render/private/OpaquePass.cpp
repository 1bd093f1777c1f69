#include <glm/ext/matrix_transform.hpp>

#include "engine/render/MeshRenderer.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/render/private/RenderPasses.hpp"

namespace zl {

namespace {
Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }
Vec4 rgba(Color c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

void setFrameUniforms(GlProgram& p, const DrawList& list) {
  p.use();
  p.set("uViewProj", list.viewProj);
  p.set("uToSun", list.toSun);
  p.set("uSunColor", list.sunColor);
  p.set("uAmbient", list.ambient);
  p.set("uCameraPos", list.cameraPosition);
  p.set("uFogColor", rgb(list.fogColor));
  p.set("uFogRange", list.fog);
  p.set("uFogCurve", list.fogCurve);
  p.set("uShadowMat", list.shadowMatrix);
  p.set("uShadowMap", 1);
}

void drawLitMeshes(RenderResources& res, const DrawList& list, const std::vector<DrawList::Mesh>& meshes,
                   unsigned shadows, RenderStats& stats) {
  uint64_t prepared = 0;  // variants whose frame uniforms are set, one bit each
  unsigned current = ~0u;
  for (const DrawList::Mesh& m : meshes) {
    unsigned variant = shadows | (m.doubleSided ? kLitTwoSided : 0u);
    GlProgram& p = res.lit(variant);
    if (variant != current) {
      if (!(prepared & (uint64_t{1} << variant))) {
        setFrameUniforms(p, list);
        prepared |= uint64_t{1} << variant;
      }
      p.use();
      current = variant;
    }
    GpuMesh& g = res.meshFor(m.mesh, m.version);
    p.set("uModel", m.model);
    p.set("uNormalMat", glm::transpose(glm::inverse(glm::mat3(m.model))));
    p.set("uColor", rgba(m.color));
    p.set("uUseVertexColor", m.vertexColor ? 1.0f : 0.0f);
    if (m.doubleSided) glDisable(GL_CULL_FACE);
    if (m.depthOffset > 0) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -m.depthOffset);
    }
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    if (m.depthOffset > 0) glDisable(GL_POLYGON_OFFSET_FILL);
    if (m.doubleSided) glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
    ++stats.meshes;
    stats.triangles += g.triangles();
  }
}

void drawInstanced(RenderResources& res, GpuMesh& g, const std::vector<TreeInstance>& list, RenderStats& stats) {
  if (list.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, res.instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(TreeInstance)), list.data(),
               GL_STREAM_DRAW);
  glBindVertexArray(g.vao);
  glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(list.size()));
  ++stats.drawCalls;
  stats.triangles += g.triangles() * list.size();
}

void drawOpaquePass(RenderResources& res, const DrawList& list, RenderStats& stats) {
  Color bg = list.background;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  // Shadow coordinates in [0, 1] come out of the shader's own * 0.5 + 0.5.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, list.shadows ? res.shadowTex : res.dummyShadowTex);

  const unsigned shadows = list.shadows ? kLitShadows : 0u;

  // ---- meshes first: the glider and what stands near it hide terrain from the depth test, then terrain
  // near to far (a software rasteriser skips shading what the depth test rejects)
  drawLitMeshes(res, list, list.opaqueMeshes, shadows, stats);

  // ---- terrain, each chunk with the variant its pixels need
  uint64_t prepared = 0;  // variants whose frame uniforms are set, one bit each
  for (const DrawList::Terrain& t : list.terrains) {
    unsigned current = ~0u;
    for (size_t k = 0; k < t.chunks.size(); ++k) {
      uint8_t bits = k < t.shading.size() ? t.shading[k] : 0;
      unsigned variant = ((bits & DrawList::Terrain::kShadowed) ? kLitShadows : 0u) |
                         ((bits & DrawList::Terrain::kDetailFar) ? kLitDetailFar : 0u) |
                         ((bits & DrawList::Terrain::kDetailNear) ? kLitDetailFar | kLitDetailNear : 0u);
      if (variant != current) {
        GlProgram& p = res.lit(variant);
        if (!(prepared & (uint64_t{1} << variant))) {
          setFrameUniforms(p, list);
          prepared |= uint64_t{1} << variant;
        }
        p.use();
        p.set("uModel", glm::translate(Mat4(1), t.origin));
        p.set("uNormalMat", glm::mat3(1));
        p.set("uColor", Vec4(1));
        p.set("uUseVertexColor", 1.0f);
        p.set("uDetail", t.detail);
        current = variant;
      }
      const TerrainChunk& c = t.chunks[k];
      GpuMesh& g = res.chunkFor(t, c);
      glBindVertexArray(g.vao);
      glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
      ++stats.drawCalls;
      ++stats.terrainChunks;
      stats.triangles += g.triangles();
    }
  }

  // ---- trees: meshes near, impostors far
  GlProgram& trees = res.lit(kLitInstanced | shadows);
  setFrameUniforms(trees, list);
  for (const DrawList::Trees& b : list.trees) {
    trees.set("uColor", rgba(b.color));
    trees.set("uUseVertexColor", b.vertexColor ? 1.0f : 0.0f);
    drawInstanced(res, res.meshFor(b.mesh, 0), b.near, stats);
    stats.treeMeshes += b.near.size();
  }
  // Impostors stand beyond the trees' mesh distance, where a shadow on them would not show.
  GlProgram& impostors = res.lit(kLitInstanced | kLitImpostor);
  setFrameUniforms(impostors, list);
  glDisable(GL_CULL_FACE);
  for (const DrawList::Trees& b : list.trees) {
    impostors.set("uColor", rgba(b.color));
    impostors.set("uUseVertexColor", 1.0f);
    if (!b.far.empty()) drawInstanced(res, res.impostorFor(b.mesh, 0), b.far, stats);
    stats.treeImpostors += b.far.size();
  }

  // ---- sky, on the far plane: shaded only where the scene left the background
  if (list.sky) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    Mat4 rotView = list.view;
    rotView[3] = Vec4(0, 0, 0, 1);
    res.sky.use();
    res.sky.set("uInvViewProj", glm::inverse(list.proj * rotView));
    res.sky.set("uTop", rgb(list.skyTop));
    res.sky.set("uHorizon", rgb(list.skyHorizon));
    res.sky.set("uBelow", rgb(list.skyBelow));
    res.sky.set("uToSun", list.toSun);
    res.sky.set("uSunColor", list.hasSun ? list.sunColor : Vec3(0));
    res.sky.set("uSunCos", std::cos(std::max(list.sunSize, 0.05f) * 0.5f * kDeg2Rad));
    res.sky.set("uFogColor", rgb(list.fogColor));
    res.sky.set("uFogOn", list.fog.y > list.fog.x ? 1 : 0);
    res.sky.set("uHorizon2", list.horizon);
    res.sky.set("uHorizonColor", rgb(list.horizonColor));
    res.sky.set("uHorizonSeed", list.horizonSeed);
    res.sky.set("uCameraY", list.cameraPosition.y);
    glBindVertexArray(res.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
  }
}

}  // namespace zl
