#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/ext/matrix_transform.hpp>
#include <vector>

#include "engine/render/MeshRenderer.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "engine/render/private/RenderPasses.hpp"

namespace zl {

namespace {
// Sky cells drawn flat (sky.vert): every corner at least this sine above the horizon (12 degrees, where
// the gradient's square root and the fog have flattened out) and this many degrees from the sun.
constexpr float kSkyFlatAbove = 0.2f;
constexpr float kSkyFlatSunAngle = 20;
// Sky cells drawn without the ranges: every corner at least this sine above the highest crest (float
// slack; the cell test itself is exact).
constexpr float kSkyClearMargin = 0.002f;
// The grid cells' kinds, in the order a cell's corners rank it (the least of them).
// kSkyFog: every ray below the nearer range's foot, the fog colour throughout. kSkyHidden: behind the
// ground everywhere, not drawn.
constexpr uint8_t kSkyFull = 0, kSkyPlain = 1, kSkyFlat = 2, kSkyFog = 3, kSkyHidden = 4;
// Rays that meet the nearer range this many metres below its foot come out as the fog colour (float slack).
constexpr float kSkyFogMargin = 1;
// Rays hidden by the ground reach its lowest height within this share of the draw distance.
constexpr float kSkyHiddenReach = 0.98f;
Vec3 rgb(Color c) { return {c.r, c.g, c.b}; }
Vec4 rgba(Color c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

namespace {
// A box under the ground: its footprint (world x, z) below a height.
struct UnderGround {
  Vec2 lo, hi;
  float below;
};

// Whether the ray from `from` along the unit `ray` comes inside `u` nearer than `reach`, with a little
// slack on every side for rounding.
bool reachesUnder(Vec3 from, Vec3 ray, const UnderGround& u, float reach) {
  constexpr float slack = 0.5f;
  float t0 = 0, t1 = reach;
  const float p[2] = {from.x, from.z}, d[2] = {ray.x, ray.z};
  const float lo[2] = {u.lo.x + slack, u.lo.y + slack}, hi[2] = {u.hi.x - slack, u.hi.y - slack};
  for (int a = 0; a < 2; ++a) {
    if (std::fabs(d[a]) < 1e-9f) {
      if (!(p[a] > lo[a] && p[a] < hi[a])) return false;
      continue;
    }
    float ta = (lo[a] - p[a]) / d[a], tb = (hi[a] - p[a]) / d[a];
    t0 = std::max(t0, std::min(ta, tb));
    t1 = std::min(t1, std::max(ta, tb));
  }
  const float below = u.below - slack;
  if (ray.y < 0)
    t0 = std::max(t0, (below - from.y) / ray.y);
  else if (from.y < below) {
    if (ray.y > 0) t1 = std::min(t1, (below - from.y) / ray.y);
  } else {
    return false;
  }
  return t1 - t0 > 1e-3f;
}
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
  // Cuts nothing: a driver may clip by the distance the shader writes even with the clip plane off.
  p.set("uClip", Vec4(0, 0, 0, 1));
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
  // With the sky on, every pixel is drawn (the sky covers the screen where nothing nearer stands), so
  // only depth is cleared: the software rasteriser pays for clearing colour pixel by pixel. The stencil
  // (unused) is cleared with it: the window's depth shares each word with the stencil, and clearing
  // depth alone would read and keep the stencil bits of every word instead of filling them.
  glClear((list.sky ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) | GL_STENCIL_BUFFER_BIT);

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

  // ---- terrain, each chunk with the variant its pixels need; a chunk reaching past the shadow's reach
  // is drawn in two parts, cut by a plane across the view at that reach: only the near part looks the
  // shadow map up
  uint64_t prepared = 0;  // variants whose frame uniforms are set, one bit each
  const Vec4 nearSide(-list.cameraForward, list.shadowReach + glm::dot(list.cameraForward, list.cameraPosition));
  for (const DrawList::Terrain& t : list.terrains) {
    unsigned current = ~0u;
    for (size_t k = 0; k < t.chunks.size(); ++k) {
      uint8_t bits = k < t.shading.size() ? t.shading[k] : 0;
      unsigned variant = ((bits & DrawList::Terrain::kShadowed) ? kLitShadows : 0u) |
                         ((bits & DrawList::Terrain::kDetailFar) ? kLitDetailFar : 0u) |
                         ((bits & DrawList::Terrain::kDetailNear) ? kLitDetailFar | kLitDetailNear : 0u);
      const bool split = (bits & DrawList::Terrain::kShadowSplit) && (variant & kLitShadows);
      const TerrainChunk& c = t.chunks[k];
      GpuMesh& g = res.chunkFor(t, c);
      for (int part = 0; part < (split ? 2 : 1); ++part) {
        unsigned v = part == 0 ? variant : variant & ~unsigned(kLitShadows);
        GlProgram& p = res.lit(v);
        if (v != current) {
          if (!(prepared & (uint64_t{1} << v))) {
            setFrameUniforms(p, list);
            prepared |= uint64_t{1} << v;
          }
          p.use();
          p.set("uModel", glm::translate(Mat4(1), t.origin));
          p.set("uNormalMat", glm::mat3(1));
          p.set("uColor", Vec4(1));
          p.set("uUseVertexColor", 1.0f);
          p.set("uDetail", t.detail);
          current = v;
        }
        if (split) {
          glEnable(GL_CLIP_DISTANCE0);
          p.set("uClip", part == 0 ? nearSide : -nearSide);
        }
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        if (split) {
          glDisable(GL_CLIP_DISTANCE0);
          p.set("uClip", Vec4(0, 0, 0, 1));
        }
        ++stats.drawCalls;
        stats.triangles += g.triangles();
      }
      ++stats.terrainChunks;
    }
  }

  // The ground is most of a frame's pixels: handed to the rasteriser threads now, they shade it while
  // this thread prepares the trees, the sky and the blended quads (a software rasteriser otherwise
  // starts only when the frame is presented).
  glFlush();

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
    const Mat4 inv = glm::inverse(list.proj * rotView);
    for (GlProgram* p : {&res.sky, &res.skyPlain, &res.skyFlat, &res.skyFog}) {
      p->use();
      p->set("uInvViewProj", inv);
      p->set("uTop", rgb(list.skyTop));
      p->set("uHorizon", rgb(list.skyHorizon));
      p->set("uBelow", rgb(list.skyBelow));
      p->set("uToSun", list.toSun);
      p->set("uSunColor", list.hasSun ? list.sunColor : Vec3(0));
      p->set("uSunCos", std::cos(std::max(list.sunSize, 0.05f) * 0.5f * kDeg2Rad));
      p->set("uFogColor", rgb(list.fogColor));
      p->set("uFogOn", list.fog.y > list.fog.x ? 1 : 0);
      p->set("uHorizon2", list.horizon);
      p->set("uHorizonColor", rgb(list.horizonColor));
      p->set("uHorizonSeed", list.horizonSeed);
      p->set("uCameraY", list.cameraPosition.y);
    }
    // Each corner of the grid: flat (well above the horizon and the ranges' crests and away from the
    // sun: the sky there changes too slowly across a cell for the pixels to tell), clear of the ranges
    // (above their highest crest), or neither. A cell is as much as its least corner: the rays of a cell
    // are blends of its corners' rays, and the rays above a cone around the vertical form a convex set.
    constexpr int cols = RenderResources::kSkyColumns, rows = RenderResources::kSkyRows;
    std::vector<uint8_t> cornerKind(size_t(cols + 1) * (rows + 1));
    std::vector<uint64_t> hiddenBy(cornerKind.size());
    // Regions under the ground: each terrain's extent below its lowest sample, and each of its nearest
    // chunks' footprints below that chunk's lowest sample. A ray from a viewer above the ground that
    // reaches one nearer than the draw distance has passed through the ground on its way (the ground is
    // one height over the extent, its chunks are drawn there, and skirts close their seams).
    std::vector<UnderGround> hiders;
    for (const DrawList::Terrain& t : list.terrains) {
      if (!t.hidesSky) continue;
      if (hiders.size() < 64) hiders.push_back({t.extentMin, t.extentMax, t.lowest});
      for (const TerrainChunk& c : t.chunks) {
        if (hiders.size() >= 64) break;
        hiders.push_back({Vec2(c.min.x, c.min.z) + Vec2(t.origin.x, t.origin.z),
                          Vec2(c.max.x, c.max.z) + Vec2(t.origin.x, t.origin.z), c.min.y + t.origin.y});
      }
    }
    float crestUp = 0;  // the sine of the highest a crest can stand above the horizon (0 if below it)
    for (Vec2 h : {Vec2(list.horizon.x, list.horizon.y), Vec2(list.horizon.z, list.horizon.w)})
      if (h.x > 0) crestUp = std::max(crestUp, std::sin(std::atan2(h.x - list.cameraPosition.y, h.y)));
    const float flatUp = std::max(kSkyFlatAbove, crestUp + 0.1f);
    const float clearUp = crestUp + kSkyClearMargin;
    const float sunCos = std::cos(kSkyFlatSunAngle * kDeg2Rad);
    // Below the nearer range's foot (sky.frag's range() there gives the fog colour whatever the crest, and
    // it is laid last): rays that fall more steeply than to its foot, a cone round the downward vertical,
    // so a convex set while the viewer stands above the foot. The ray straight down skips the ranges in
    // sky.frag; the cells round it are left to the full shader.
    const float nearHeight = list.horizon.x, nearDist = list.horizon.y, footY = list.cameraPosition.y;
    const bool fogBelow = nearHeight > 0 && footY > kSkyFogMargin && 0.35f * nearHeight > 0.002f * nearDist;
    std::vector<uint8_t> fogCorner(cornerKind.size());
    int nadirX = -10, nadirY = -10;
    if (fogBelow) {
      const Vec4 down = list.proj * rotView * Vec4(0, -1, 0, 0);
      if (down.w > 0) {
        nadirX = int(std::floor((down.x / down.w + 1) * 0.5f * cols));
        nadirY = int(std::floor((down.y / down.w + 1) * 0.5f * rows));
      }
    }
    for (int y = 0; y <= rows; ++y)
      for (int x = 0; x <= cols; ++x) {
        Vec4 far = inv * Vec4(2.0f * float(x) / cols - 1, 2.0f * float(y) / rows - 1, 1, 1);
        Vec3 ray = glm::normalize(Vec3(far) / far.w);
        const bool flat = ray.y > flatUp && (!list.hasSun || glm::dot(ray, list.toSun) < sunCos);
        cornerKind[size_t(y) * (cols + 1) + size_t(x)] = flat ? kSkyFlat : ray.y > clearUp ? kSkyPlain : kSkyFull;
        // Where the ray is at the range's distance: below its foot by the margin.
        fogCorner[size_t(y) * (cols + 1) + size_t(x)] =
            fogBelow && ray.y * nearDist + (footY + kSkyFogMargin) * glm::length(Vec2(ray.x, ray.z)) < 0;
        // Which of the ground's hiding regions this corner's ray reaches.
        uint64_t hides = 0;
        for (size_t k = 0; k < hiders.size(); ++k)
          if (reachesUnder(list.cameraPosition, ray, hiders[k], kSkyHiddenReach * list.drawDistance))
            hides |= uint64_t{1} << k;
        hiddenBy[size_t(y) * (cols + 1) + size_t(x)] = hides;
      }
    // Flat cells go one by one (their corners' colours are not linear across the screen); the others
    // in runs along each row, since their rays are.
    std::vector<GLuint> cells[4];
    bool anyHidden = false;  // then the grid is drawn even when every cell left is shaded in full
    for (int y = 0; y < rows; ++y) {
      int runStart = 0;
      uint8_t runKind = kSkyFlat;
      auto endRun = [&](int x) {
        if (runKind == kSkyFlat || runKind == kSkyHidden || x == runStart) return;  // flat: one by one
        const GLuint a = GLuint(y * (cols + 1) + runStart), b = GLuint(y * (cols + 1) + x);
        cells[runKind].insert(cells[runKind].end(), {a, b, b + cols + 1, a, b + cols + 1, a + cols + 1});
      };
      for (int x = 0; x < cols; ++x) {
        const size_t i = size_t(y) * (cols + 1) + size_t(x);
        // A cell whose four rays reach one region is hidden whole: the rays that reach a region (a box cut
        // by the ball of the draw distance) form a convex set too.
        const bool hidden = (hiddenBy[i] & hiddenBy[i + 1] & hiddenBy[i + cols + 1] & hiddenBy[i + cols + 2]) != 0;
        anyHidden = anyHidden || hidden;
        const bool fog = fogCorner[i] && fogCorner[i + 1] && fogCorner[i + cols + 1] && fogCorner[i + cols + 2] &&
                         (std::abs(x - nadirX) > 1 || std::abs(y - nadirY) > 1);
        const uint8_t k =
            hidden ? kSkyHidden
            : fog  ? kSkyFog
                   : std::min({cornerKind[i], cornerKind[i + 1], cornerKind[i + cols + 1], cornerKind[i + cols + 2]});
        if (k != runKind) {
          endRun(x);
          runStart = x;
          runKind = k;
        }
        if (k == kSkyFlat) {
          const GLuint c = GLuint(i);
          cells[kSkyFlat].insert(cells[kSkyFlat].end(), {c, c + 1, c + cols + 2, c, c + cols + 2, c + cols + 1});
        }
      }
      endRun(cols);
    }
    glBindVertexArray(res.skyVao);
    if (cells[kSkyFlat].empty() && cells[kSkyPlain].empty() && cells[kSkyFog].empty() && !anyHidden) {
      // Every ray may meet a range: one triangle over the screen, every pixel shaded in full.
      res.sky.use();
      glDrawArrays(GL_TRIANGLES, (cols + 1) * (rows + 1), 3);
      ++stats.drawCalls;
    } else {
      std::vector<GLuint> all;
      for (const auto& c : cells) all.insert(all.end(), c.begin(), c.end());
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, res.skyEbo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(GLuint)), all.data(),
                   GL_STREAM_DRAW);
      size_t first = 0;
      for (uint8_t k : {kSkyFull, kSkyPlain, kSkyFlat, kSkyFog}) {
        if (!cells[k].empty()) {
          (k == kSkyFull ? res.sky : k == kSkyPlain ? res.skyPlain : k == kSkyFlat ? res.skyFlat : res.skyFog).use();
          glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cells[k].size()), GL_UNSIGNED_INT,
                         reinterpret_cast<void*>(first * sizeof(GLuint)));
          ++stats.drawCalls;
        }
        first += cells[k].size();
      }
    }
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
  }
}

}  // namespace zl
