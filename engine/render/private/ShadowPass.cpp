/*
 * Renders the casters' depth from the light: meshes one by one with their own matrices, then each
 * tree batch as instances. Both programs need the light matrix, since uniforms belong to a
 * program.
 */
#include "engine/render/private/RenderPasses.hpp"

namespace zl {

void drawShadowPass(RenderResources& res, const DrawList& list, RenderStats& stats) {
  const int size = list.shadowSize;
  res.ensureShadow(size, list.softShadows);
  glBindFramebuffer(GL_FRAMEBUFFER, res.shadowFbo);
  glViewport(0, 0, size, size);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);  // thin casters (canopies, impostor-free trees) shadow from both sides
  res.shadow.use();
  res.shadow.set("uLightViewProj", list.shadowMatrix);
  for (const DrawList::Mesh& m : list.shadowMeshes) {
    GpuMesh& g = res.meshFor(m.mesh, m.version);
    res.shadow.set("uModel", m.model);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += g.triangles();
  }
  res.shadowInstanced.use();
  res.shadowInstanced.set("uLightViewProj", list.shadowMatrix);
  for (const DrawList::Trees& b : list.trees) {
    // Skipping here also spares the meshFor() call, so a batch without casters neither uploads its
    // mesh nor keeps it from eviction.
    if (b.casters.empty()) continue;
    drawInstanced(res, res.meshFor(b.mesh, 0), b.casters, stats);
  }
  stats.shadows = true;
}

}  // namespace zl
