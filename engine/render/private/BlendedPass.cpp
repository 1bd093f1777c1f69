/*
 * Draws what goes on top of the opaque scene: see-through meshes, then billboards with veils
 * between them, then debug lines. Each of the three stages is skipped when its lists are empty,
 * and sets the GL state it needs before drawing. The billboards are uploaded once and drawn in
 * ranges, so that a veil can be laid between two of them at its place in the order. The order
 * within each list is taken as given; nothing is sorted here.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/render/private/RenderPasses.hpp"

namespace zl {

namespace {

Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }

// Instances [first, last) of the quads uploaded to billboardVbo, with the billboard program in use: the
// instance attributes start at `first` (a base instance would need GL 4.2).
void drawQuads(RenderResources& res, size_t first, size_t last, RenderStats& stats) {
  if (last <= first) return;
  // Set again for each range, because drawVeil leaves the premultiplied blend function behind.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(res.billboardVao);
  glBindBuffer(GL_ARRAY_BUFFER, res.billboardVbo);
  res.pointBillboardInstances(first);
  glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(last - first));
  ++stats.drawCalls;
  stats.triangles += 2 * (last - first);
}

// The veil's grid as triangles, its corners' premultiplied colour laid over the scene.
void drawVeil(RenderResources& res, const DrawList::Veil& veil, RenderStats& stats) {
  constexpr int cols = DrawList::kVeilColumns, rows = DrawList::kVeilRows;
  const std::vector<Vec4>& corners = veil.corners;
  // The grid has one more corner than cells along each axis; a veil with any other number of
  // corners is skipped, as the indexing below would run outside it.
  if (corners.size() != size_t(cols + 1) * size_t(rows + 1)) return;
  std::vector<float> v;
  v.reserve(size_t(cols) * rows * 6 * 6);
  auto corner = [&](int x, int y) {
    const Vec4& c = corners[size_t(y) * (cols + 1) + size_t(x)];
    // Grid positions 0 to cols and 0 to rows map to -1 to 1, so the veil spans the whole screen.
    v.insert(v.end(), {2.0f * float(x) / cols - 1, 2.0f * float(y) / rows - 1, c.r, c.g, c.b, c.a});
  };
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const size_t i = size_t(y) * (cols + 1) + size_t(x);
      const Vec4 &a = corners[i], &b = corners[i + 1], &c = corners[i + cols + 1], &d = corners[i + cols + 2];
      if (a.a <= 0 && b.a <= 0 && c.a <= 0 && d.a <= 0) continue;  // nothing of the quads here
      for (auto [cx, cy] : {std::pair(x, y), std::pair(x + 1, y), std::pair(x + 1, y + 1), std::pair(x, y),
                            std::pair(x + 1, y + 1), std::pair(x, y + 1)})
        corner(cx, cy);
    }
  if (v.empty()) return;
  // The colours are already multiplied by their alpha, so the source factor is one; GL_SRC_ALPHA
  // would darken them a second time.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  res.veil.use();
  res.veil.set("uDepth", std::clamp(veil.depth, -1.0f, 1.0f));
  glBindVertexArray(res.veilVao);
  glBindBuffer(GL_ARRAY_BUFFER, res.veilVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / 6));
  ++stats.drawCalls;
  // A vertex has 6 floats, so a triangle takes 18.
  stats.triangles += v.size() / 18;
}

}  // namespace

void drawBlendedPass(RenderResources& res, const DrawList& list, RenderStats& stats) {
  // ---- see-through meshes, far to near, without writing depth so the ones behind still show
  if (!list.blendedMeshes.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // The opaque pass turns culling off for the impostors, and drawLitMeshes expects it on: it
    // switches it off and back on around each double-sided mesh.
    glEnable(GL_CULL_FACE);
    // Without the shadow map: the variants that sample it draw opaque surfaces only.
    drawLitMeshes(res, list, list.blendedMeshes, 0u, stats);
    // The depth mask also governs glClear, so leaving it off would keep the next frame from
    // clearing its depth.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // ---- clouds, billboards, particles, far to near, with the veil in its place among them
  if (!list.billboards.empty() || !list.veils.empty()) {
    const auto& data = list.billboards;
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (!data.empty()) {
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
    }
    size_t done = 0;
    for (const DrawList::Veil& v : list.veils) {
      // With 10 billboards and two veils at 4, this draws quads 0 to 3, both veils, then quads 4
      // to 9. A position past the end is clamped, and a veil whose position is already passed is
      // drawn at once.
      const size_t at = std::min(v.at, data.size());
      if (at > done) {
        // drawVeil switches programs, so the billboard one is selected again; its uniforms keep
        // the values set above.
        res.billboard.use();
        drawQuads(res, done, at, stats);
        done = at;
      }
      drawVeil(res, v, stats);
    }
    if (done < data.size()) {
      res.billboard.use();
      drawQuads(res, done, data.size(), stats);
    }
    stats.billboards = data.size();
    // The quads merged into veils are counted too, though each veil costs one draw call at most.
    for (const DrawList::Veil& v : list.veils) stats.billboards += v.quads;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // ---- debug lines over everything, depth-tested
  if (!list.lines.empty()) {
    std::vector<float> v;
    // Two end points of 7 floats each, three for position and four for colour.
    v.reserve(list.lines.size() * 14);
    for (const DebugLines::Line& l : list.lines)
      for (Vec3 p : {l.from, l.to}) v.insert(v.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
    glEnable(GL_DEPTH_TEST);
    // Lets a line lying exactly at the depth of a drawn surface pass the test; GL_LESS is restored
    // below.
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
