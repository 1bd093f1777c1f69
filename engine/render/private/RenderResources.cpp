/*
 * Builds the GL programs, vertex arrays and buffers once in the constructor, then uploads meshes,
 * impostors and terrain chunks the first time a pass asks for them. Each lookup stamps its entry
 * with `frame`, and evictUnused() compares those stamps with the current value, so `frame` has to
 * move on as frames are drawn. The uploaded meshes all share `instanceVbo`, which is therefore
 * generated before any lookup can run. Construction, lookups and destruction all need the GL
 * context current.
 */
#include "engine/render/private/RenderResources.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/private/TreeImpostors.hpp"

namespace zl {

namespace {
// Compared with a strict greater-than: something last used in frame 100 survives frame 700 and
// goes in frame 701.
constexpr uint64_t kKeepFrames = 600;
}  // namespace

RenderResources::RenderResources() {
  // Six feature sets, each with and without shadows, make twelve programs. Impostors come only
  // with instancing and near detail only with far detail, so the largest key is kLitTwoSided |
  // kLitShadows, 36. A pass that needs another combination must have it added here, or lit()
  // throws.
  for (unsigned v : {0u, 1u * kLitTwoSided, 1u * kLitInstanced, 1u * kLitInstanced | kLitImpostor, 1u * kLitDetailFar,
                     1u * kLitDetailFar | kLitDetailNear}) {
    for (unsigned shadows : {0u, unsigned(kLitShadows)}) {
      std::string defines;
      unsigned all = v | shadows;
      if (all & kLitInstanced) defines += "#define INSTANCED\n";
      if (all & kLitImpostor) defines += "#define IMPOSTOR\n";
      if (all & kLitShadows) defines += "#define SHADOWS\n";
      if (all & kLitDetailFar) defines += "#define DETAIL_FAR\n";
      if (all & kLitDetailNear) defines += "#define DETAIL_NEAR\n";
      if (all & kLitTwoSided) defines += "#define TWO_SIDED\n";
      lit_[all].build("lit.vert", "lit.frag", defines);
    }
  }
  sky.build("sky.vert", "sky.frag", "");
  skyFlat.build("sky.vert", "sky.frag", "#define FLAT\n");
  skyPlain.build("sky.vert", "sky.frag", "#define PLAIN\n");
  skyFog.build("sky.vert", "sky.frag", "#define FOG\n");
  billboard.build("billboard.vert", "billboard.frag", "");
  veil.build("veil.vert", "veil.frag", "");
  shadow.build("shadow.vert", "shadow.frag", "");
  shadowInstanced.build("shadow.vert", "shadow.frag", "#define INSTANCED\n");
  lines.build("lines.vert", "lines.frag", "");
  glGenVertexArrays(1, &linesVao);
  glBindVertexArray(linesVao);
  glGenBuffers(1, &linesVbo);
  glBindBuffer(GL_ARRAY_BUFFER, linesVbo);
  glEnableVertexAttribArray(0);
  // Seven floats a vertex, 28 bytes: three for attribute 0, then four for attribute 1 from byte
  // 12. Whatever fills linesVbo must keep this layout.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  glGenBuffers(1, &instanceVbo);
  glGenVertexArrays(1, &emptyVao);
  // Billboards: one static quad, per-instance centre, size, colour, softness and shading.
  glGenVertexArrays(1, &billboardVao);
  glBindVertexArray(billboardVao);
  // The corners run round the quad, which suits a triangle fan; a strip would need the last two
  // swapped.
  const float quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  glGenBuffers(1, &billboardQuadVbo);
  glBindBuffer(GL_ARRAY_BUFFER, billboardQuadVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &billboardVbo);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo);
  // A divisor of 1 moves these attributes on once per instance, while the corner in attribute 0
  // moves on per vertex.
  for (GLuint loc : {1u, 2u, 3u}) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  // glVertexAttribPointer records the buffer bound at the time, so billboardVbo must still be
  // bound here, not the quad's.
  pointBillboardInstances(0);
  // The veil: triangles of position and premultiplied colour, filled every frame it is drawn.
  glGenVertexArrays(1, &veilVao);
  glBindVertexArray(veilVao);
  glGenBuffers(1, &veilVbo);
  glBindBuffer(GL_ARRAY_BUFFER, veilVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  {
    std::vector<float> grid;
    // Both loops include their end, since 32 by 18 cells have 33 by 19 corners. Corner (x, y) is
    // vertex y * 33 + x, and the whole-screen triangle starts at vertex 627.
    for (int y = 0; y <= kSkyRows; ++y)
      for (int x = 0; x <= kSkyColumns; ++x)
        grid.insert(grid.end(), {2.0f * float(x) / kSkyColumns - 1, 2.0f * float(y) / kSkyRows - 1});
    // Then one triangle over the whole screen, for a frame with few flat cells.
    grid.insert(grid.end(), {-1, -1, 3, -1, -1, 3});
    glGenVertexArrays(1, &skyVao);
    glBindVertexArray(skyVao);
    glGenBuffers(1, &skyVbo);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &skyEbo);
    // The element buffer binding belongs to the vertex array, so it is made while skyVao is bound.
    // Its indices are not filled in here.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, skyEbo);
    glBindVertexArray(0);
  }
  dummyShadowTex = makeDepthTexture(1);
  // GL keeps an error flag until it is read, so one check covers every call above; an error left
  // from before the constructor would be reported here too.
  if (GLenum e = glGetError(); e != GL_NO_ERROR)
    throw std::runtime_error("renderer: OpenGL error " + std::to_string(e) + " while setting up");
}

RenderResources::~RenderResources() {
  for (auto& [k, e] : meshes_) {
    e.gpu.destroy();
    e.impostor.destroy();
  }
  clearTerrains();
  destroyTargets();
  for (auto& [v, p] : lit_) p.destroy();
  for (GlProgram* p : {&sky, &skyFlat, &skyPlain, &skyFog, &billboard, &veil, &shadow, &shadowInstanced, &lines})
    p->destroy();
  glDeleteBuffers(1, &skyVbo);
  glDeleteBuffers(1, &skyEbo);
  glDeleteVertexArrays(1, &skyVao);
  glDeleteBuffers(1, &linesVbo);
  glDeleteVertexArrays(1, &linesVao);
  glDeleteBuffers(1, &veilVbo);
  glDeleteVertexArrays(1, &veilVao);
  GLuint bufs[3] = {instanceVbo, billboardQuadVbo, billboardVbo};
  glDeleteBuffers(3, bufs);
  GLuint vaos[2] = {billboardVao, emptyVao};
  glDeleteVertexArrays(2, vaos);
  GLuint texs[2] = {dummyShadowTex, shadowTex};
  for (GLuint t : texs)
    if (t) glDeleteTextures(1, &t);
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
}

// Moves the start of the attributes instead of passing a first instance to the draw call: with
// `first` 3, every pointer starts three BillboardInstance strides in. The shift stays in the
// vertex array until the next call.
void RenderResources::pointBillboardInstances(size_t first) {
  const size_t base = first * sizeof(BillboardInstance);
  auto at = [&](GLuint loc, int n, size_t off) {
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(BillboardInstance), reinterpret_cast<void*>(base + off));
  };
  // Each attribute reads consecutive floats from the named field on, so the order of fields in
  // BillboardInstance matters: four from `x`, four from `r`, two from `softness`.
  at(1, 4, offsetof(BillboardInstance, x));
  at(2, 4, offsetof(BillboardInstance, r));
  at(3, 2, offsetof(BillboardInstance, softness));
}

// Uses find() because operator[] would quietly insert a program that was never built.
GlProgram& RenderResources::lit(unsigned variant) {
  auto it = lit_.find(variant);
  if (it == lit_.end()) throw std::logic_error("renderer: no lit variant " + std::to_string(variant));
  return it->second;
}

// Entries are keyed by address, which a new mesh can reuse after an old one is freed; comparing
// the locked weak pointer with `m` catches that. A new version uploads again into the same entry,
// replacing what earlier references show. `m` must not be null.
GpuMesh& RenderResources::meshFor(const std::shared_ptr<const MeshData>& m, uint64_t version) {
  auto& e = meshes_[m.get()];
  if (e.source.lock() != m || e.version != version || !e.gpu.vao) {
    e.gpu.destroy();
    // The impostor was shaped from the old mesh's bounds, so it goes too.
    e.impostor.destroy();
    e.source = m;
    e.version = version;
    e.gpu = uploadMesh(*m, instanceVbo);
  }
  e.lastUsed = frame;
  return e.gpu;
}

// Calling meshFor() first brings the entry up to date and stamps it, and gives the bounds the
// crown is built from. The crown is made only on the first request, so meshes never drawn as
// impostors don't pay for one.
GpuMesh& RenderResources::impostorFor(const std::shared_ptr<const MeshData>& m, uint64_t version) {
  GpuMesh& gpu = meshFor(m, version);
  MeshEntry& e = meshes_[m.get()];
  if (!e.impostor.vao) {
    e.impostor = uploadMesh(impostorCrown(gpu.lo, gpu.hi), instanceVbo);
  }
  return e.impostor;
}

void RenderResources::TerrainChunks::clear() {
  for (auto& [k, c] : chunks) c.gpu.destroy();
  chunks.clear();
}

// A changed generation drops all the terrain's chunks at once. Both the terrain and the chunk are
// stamped, because evictUnused() ages them separately.
GpuMesh& RenderResources::chunkFor(const DrawList::Terrain& t, const TerrainChunk& c) {
  TerrainChunks& tc = terrains_[t.renderer];
  if (tc.generation != t.generation) {
    tc.clear();
    tc.generation = t.generation;
  }
  tc.lastUsed = frame;
  auto& ch = tc.chunks[DrawList::Terrain::key(c)];
  // meshChunk() runs only on a miss: the first draw, or after an eviction or a new generation.
  if (!ch.gpu.vao) ch.gpu = uploadMesh(t.meshChunk(c), instanceVbo);
  ch.lastUsed = frame;
  return ch.gpu;
}

// A rebuild changes the framebuffer binding and the early return does not, so callers must bind
// their target themselves afterwards.
void RenderResources::ensureTargets(int w, int h, int samples) {
  if (w == sceneW && h == sceneH && samples == sceneSamples) return;
  destroyTargets();
  sceneW = w;
  sceneH = h;
  sceneSamples = samples;
  glGenFramebuffers(1, &sceneFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glGenRenderbuffers(1, &sceneColor);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
  // Zero samples gives plain single-sampled storage, and then no resolve framebuffer is made.
  // Colour and depth must use the same count for the framebuffer to be complete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
  glGenRenderbuffers(1, &sceneDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("renderer: the scene framebuffer is incomplete");
  if (samples > 0) {
    glGenFramebuffers(1, &resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glGenRenderbuffers(1, &resolveColor);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
  }
}

void RenderResources::destroyTargets() {
  if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
  if (resolveFbo) glDeleteFramebuffers(1, &resolveFbo);
  GLuint rbs[3] = {sceneColor, sceneDepth, resolveColor};
  for (GLuint r : rbs)
    if (r) glDeleteRenderbuffers(1, &r);
  sceneFbo = resolveFbo = sceneColor = sceneDepth = resolveColor = 0;
  sceneW = sceneH = 0;
  // No request has -1 samples, so the next ensureTargets() always builds.
  sceneSamples = -1;
}

void RenderResources::ensureShadow(int size, bool soft) {
  if (shadowSize == size && shadowSoft == soft) return;
  if (shadowTex) glDeleteTextures(1, &shadowTex);
  if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
  // The filter calls below act on whatever is bound to GL_TEXTURE_2D, so they count on
  // makeDepthTexture() leaving its texture bound.
  shadowTex = makeDepthTexture(size);
  // A hard edge reads one texel instead of blending four: the software rasteriser pays for each.
  GLint filter = soft ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  shadowSoft = soft;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  // There is no colour attachment to draw to or read from. This is state of the framebuffer
  // itself, so shadowFbo must be bound.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  shadowSize = size;
}

void RenderResources::evictUnused() {
  // Chunks and meshes not drawn for a while give their memory back; flying on rebuilds them.
  for (auto& [r, t] : terrains_)
    for (auto it = t.chunks.begin(); it != t.chunks.end();)
      if (frame - it->second.lastUsed > kKeepFrames) {
        it->second.gpu.destroy();
        it = t.chunks.erase(it);
      } else {
        ++it;
      }
  // A terrain that has not drawn for as long (switched off or destroyed) lets go of all its chunks.
  for (auto it = terrains_.begin(); it != terrains_.end();)
    if (frame - it->second.lastUsed > kKeepFrames) {
      it->second.clear();
      it = terrains_.erase(it);
    } else {
      ++it;
    }
  // A mesh whose owners have all let go is dropped at once, without waiting out the 600 frames.
  for (auto it = meshes_.begin(); it != meshes_.end();)
    if (frame - it->second.lastUsed > kKeepFrames || it->second.source.expired()) {
      it->second.gpu.destroy();
      it->second.impostor.destroy();
      it = meshes_.erase(it);
    } else {
      ++it;
    }
}

void RenderResources::clearTerrains() {
  for (auto& [k, t] : terrains_) t.clear();
  terrains_.clear();
}

}  // namespace zl
