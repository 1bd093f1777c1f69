#include "engine/render/private/RenderPasses.hpp"

namespace zl {

namespace {
Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }
}  // namespace

void drawBlendedPass(RenderResources& res, const DrawList& list, RenderStats& stats) {
  // ---- see-through meshes, far to near, without writing depth so the ones behind still show
  if (!list.blendedMeshes.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    // Without the shadow map: the variants that sample it draw opaque surfaces only.
    drawLitMeshes(res, list, list.blendedMeshes, 0u, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // ---- clouds, billboards, particles, far to near
  if (!list.billboards.empty()) {
    const auto& data = list.billboards;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    res.billboard.use();
    res.billboard.set("uViewProj", list.viewProj);
    res.billboard.set("uCamRight", list.cameraRight);
    res.billboard.set("uCamUp", list.cameraUp);
    res.billboard.set("uCameraPos", list.cameraPosition);
    res.billboard.set("uFogColor", rgb(list.fogColor));
    res.billboard.set("uFogRange", list.fog);
    res.billboard.set("uFogCurve", list.fogCurve);
    glBindBuffer(GL_ARRAY_BUFFER, res.billboardVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(BillboardInstance)), data.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(res.billboardVao);
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(data.size()));
    ++stats.drawCalls;
    stats.billboards = data.size();
    stats.triangles += 2 * data.size();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // ---- debug lines over everything, depth-tested
  if (!list.lines.empty()) {
    std::vector<float> v;
    v.reserve(list.lines.size() * 14);
    for (const DebugLines::Line& l : list.lines)
      for (Vec3 p : {l.from, l.to}) v.insert(v.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    res.lines.use();
    res.lines.set("uViewProj", list.viewProj);
    glBindBuffer(GL_ARRAY_BUFFER, res.linesVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glBindVertexArray(res.linesVao);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(list.lines.size() * 2));
    ++stats.drawCalls;
    glDepthFunc(GL_LESS);
  }
}

}  // namespace zl
