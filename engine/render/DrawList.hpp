#pragma once
// What one frame draws, gathered from the scene without OpenGL (DrawListBuilder): the view, lights and
// fog, the shadow map's placement and casters, terrain chunks at their level of detail, meshes split into
// opaque and see-through (far to near), tree instances split into meshes and impostors, and the
// blended quads of clouds, billboards and particles (far to near). The renderer's passes only draw it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Frustum.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/math/MeshData.hpp"
#include "engine/render/DebugLines.hpp"
#include "engine/render/TerrainMesher.hpp"

namespace zl {

class MeshRenderer;
class InstancedMeshRenderer;
class TerrainRenderer;

// One tree: the layout the instanced shaders read.
struct TreeInstance {
  float x, y, z, yaw, scale;
};
// One camera-facing quad: centre, size, colour, edge softness and shading.
struct BillboardInstance {
  float x, y, z, size, r, g, b, a, softness, shade;
};

struct DrawList {
  bool hasCamera = false;  // false: nothing to draw, the frame is cleared to black

  // The view.
  Mat4 view{1}, proj{1}, viewProj{1};
  Frustum frustum{};
  Vec3 cameraPosition{0}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
  float drawDistance = 0;
  Color background{0, 0, 0, 1};
  bool sky = false;  // shade the sky where the scene left the background

  // Lights, fog and the sky's colours.
  bool hasSun = false;
  Vec3 toSun{0, 1, 0}, sunColor{0}, ambient{0};
  Vec2 fog{0, 0};      // start and end, metres; end <= start: no fog
  float fogCurve = 0;  // 0 linear, 1 cubic
  // Distant ranges painted on the sky (RenderSettings): per layer height, distance; colour.
  Vec4 horizon{0, 0, 0, 0};  // near height, near distance, far height, far distance
  Color horizonColor;
  float horizonSeed = 0;
  Color fogColor, skyTop, skyHorizon, skyBelow;
  float sunSize = 0;  // degrees

  // The sun's shadow map around the camera.
  bool shadows = false;
  int shadowSize = 0;  // texels a side
  bool softShadows = true;
  // How far ahead of the camera (along its forward axis) anything can lie inside the shadow map: terrain
  // beyond it is drawn without looking the map up.
  float shadowReach = 0;
  Vec3 cameraForward{0, 0, 1};
  Mat4 shadowMatrix{1};

  struct Mesh {
    MeshRenderer* renderer = nullptr;
    std::shared_ptr<const MeshData> mesh;
    uint64_t version = 0;
    Mat4 model{1};
    Color color;
    bool vertexColor = false;
    bool doubleSided = false;
    float depthOffset = 0;
  };
  std::vector<Mesh> shadowMeshes;   // casters inside the shadow map, seen or not
  std::vector<Mesh> opaqueMeshes;   // in view, in the order their renderers were switched on
  std::vector<Mesh> blendedMeshes;  // in view with colour alpha below 1, far to near

  struct Trees {
    InstancedMeshRenderer* renderer = nullptr;
    std::shared_ptr<const MeshData> mesh;
    Color color;
    bool vertexColor = false;
    std::vector<TreeInstance> near, far, casters;  // drawn as meshes, as impostors, into the shadow map
  };
  std::vector<Trees> trees;

  struct Terrain {
    const TerrainRenderer* renderer = nullptr;
    uint64_t generation = 0;  // changes when the field, its version, the chunk size or the style change
    Vec3 origin{0};
    std::vector<TerrainChunk> chunks;  // in view, each at its level of detail, near to far
    // Per chunk, what its pixels pay for: bits of kShadowed, kDetailFar, kDetailNear. kShadowSplit: the
    // chunk reaches past the shadow's reach, so only its part nearer than that looks the map up.
    std::vector<uint8_t> shading;
    static constexpr uint8_t kShadowed = 1, kDetailFar = 2, kDetailNear = 4, kShadowSplit = 8;
    const TerrainMesher* mesher = nullptr;
    TerrainStyle style;
    float detail = 0;  // strength of the shading pattern
    // Where a view ray sinks below `lowest` (the field's lowest sample, world height) inside the field
    // (`extentMin` to `extentMax`, world x and z) nearer than the draw distance, this ground hides the
    // sky: its chunks there are drawn, at or above that height, and skirts close their seams. It holds
    // only for a viewer above the ground beneath it and farther from it than the near plane (hidesSky).
    bool hidesSky = false;
    float lowest = 0;
    Vec2 extentMin{0}, extentMax{0};

    MeshData meshChunk(const TerrainChunk& c) const { return mesher->build(c.cx, c.cz, c.lod, style); }
    static uint64_t key(const TerrainChunk& c) {
      return (static_cast<uint64_t>(c.cz) << 40) | (static_cast<uint64_t>(c.cx) << 8) | static_cast<uint64_t>(c.lod);
    }
  };
  std::vector<Terrain> terrains;  // by their nearest chunk, near to far

  std::vector<BillboardInstance> billboards;  // far to near
  // Quads so near that each covers much of the screen (haze around the viewer, a cloud flown into) are
  // not drawn one by one, which would blend the whole screen once per quad: their blend, far to near, is
  // worked out on a grid over the screen (kVeilColumns x kVeilRows cells) and drawn as one mesh whose
  // corners carry it, premultiplied. The quads are smooth and several cells wide, so between the grid's
  // corners the mesh's interpolation follows them closely. A veil is drawn after billboards[0, at), at
  // the depth of its nearest quad, so what stands nearer than that keeps it off; the quads in front of
  // the nearest opaque mesh (the glider) have a veil of their own, so the ones behind it stay behind it.
  static constexpr int kVeilColumns = 32, kVeilRows = 18;
  struct Veil {
    std::vector<Vec4> corners;  // (kVeilColumns + 1) x (kVeilRows + 1), row by row from the bottom
    size_t at = 0;
    float depth = 0;   // normalised device depth
    size_t quads = 0;  // how many it blends
  };
  std::vector<Veil> veils;              // far to near, at most two
  std::vector<DebugLines::Line> lines;  // debug lines over everything, depth-tested
};

}  // namespace zl
