#pragma once
// What the renderer keeps on the GPU between frames: programs, buffers and textures, the scene's own
// framebuffer and the shadow map, the uploaded meshes and each terrain's uploaded chunks.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/DrawList.hpp"
#include "engine/render/private/GlMesh.hpp"
#include "engine/render/private/GlProgram.hpp"

namespace zl {

// Variants of the lit program (lit.vert, lit.frag), combined as bits.
enum LitVariant : unsigned {
  kLitMesh = 0,
  kLitInstanced = 1,
  kLitImpostor = 2,     // with kLitInstanced: crossed crowns lit as one rounded crown
  kLitShadows = 4,      // samples the shadow map
  kLitDetailFar = 8,    // the ground's broad pattern
  kLitDetailNear = 16,  // and its fine one (with kLitDetailFar)
  kLitTwoSided = 32,    // back faces lit as their own side; every variant is below 64
};

struct RenderResources {
  GlProgram sky, skyFlat, skyPlain, skyFog, billboard, veil, shadow, shadowInstanced, lines;
  GLuint linesVao = 0, linesVbo = 0, veilVao = 0, veilVbo = 0;
  GLuint instanceVbo = 0, billboardVao = 0, billboardQuadVbo = 0, billboardVbo = 0, emptyVao = 0;
  GLuint dummyShadowTex = 0;
  // The sky's grid over the screen (sky.vert): kSkyColumns x kSkyRows cells, their corners' positions
  // fixed (then one triangle over the whole screen), the cells each program draws listed anew every frame.
  static constexpr int kSkyColumns = 32, kSkyRows = 18;
  GLuint skyVao = 0, skyVbo = 0, skyEbo = 0;
  // The 3D scene's own framebuffer (multisampled when asked), resolved and scaled to the window.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0, resolveFbo = 0, resolveColor = 0;
  int sceneW = 0, sceneH = 0, sceneSamples = -1;
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;
  bool shadowSoft = true;
  uint64_t frame = 0;  // the frame being drawn, for eviction

  RenderResources();  // builds the programs and buffers; throws std::runtime_error on a GL error
  ~RenderResources();
  RenderResources(const RenderResources&) = delete;
  RenderResources& operator=(const RenderResources&) = delete;

  // With billboardVao and billboardVbo bound: the quads' instance attributes start at instance `first`.
  void pointBillboardInstances(size_t first);

  // A variant of the lit program; every variant the passes use is built with the resources.
  GlProgram& lit(unsigned variant);

  GpuMesh& meshFor(const std::shared_ptr<const MeshData>& m, uint64_t version);
  GpuMesh& impostorFor(const std::shared_ptr<const MeshData>& m, uint64_t version);  // after meshFor
  GpuMesh& chunkFor(const DrawList::Terrain& t, const TerrainChunk& c);

  void ensureTargets(int w, int h, int samples);
  void destroyTargets();
  void ensureShadow(int size, bool soft);
  void evictUnused();  // what was not drawn in the last 600 frames
  void clearTerrains();

 private:
  struct MeshEntry {
    std::weak_ptr<const MeshData> source;
    uint64_t version = 0;
    GpuMesh gpu, impostor;
    uint64_t lastUsed = 0;
  };
  struct TerrainChunks {
    uint64_t generation = 0;
    uint64_t lastUsed = 0;
    struct Chunk {
      GpuMesh gpu;
      uint64_t lastUsed = 0;
    };
    std::unordered_map<uint64_t, Chunk> chunks;
    void clear();
  };
  std::unordered_map<unsigned, GlProgram> lit_;
  std::unordered_map<const MeshData*, MeshEntry> meshes_;
  std::unordered_map<const TerrainRenderer*, TerrainChunks> terrains_;
};

}  // namespace zl
