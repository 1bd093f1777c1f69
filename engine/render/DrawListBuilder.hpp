#pragma once
// Gathers a frame's DrawList from the live render components of a World. It keeps what is worth keeping
// between frames (mesh bounds, each terrain's mesher) and lets go of what was not drawn for a while.
// No OpenGL here: the choice of what to draw, and at which level of detail, runs and is tested headless.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/DrawList.hpp"

namespace zl {

class World;
struct RenderPipelineAsset;
class HeightField;

class DrawListBuilder {
 public:
  // `aspect` is the target's width over height; `asset` the quality in force.
  void gather(World& world, const RenderPipelineAsset& asset, float aspect, DrawList& out);
  uint64_t frame() const { return frame_; }  // counts gathers
  void evictUnused();                        // drops what was not drawn in the last 600 frames
  void clearTerrains();                      // a scene went away with its terrains

 private:
  struct Bounds {
    std::weak_ptr<const MeshData> source;
    uint64_t version = 0;
    Vec3 centre{0};
    float radius = 0;
    uint64_t lastUsed = 0;
  };
  struct TerrainState {
    std::shared_ptr<HeightField> field;
    uint64_t version = 0;
    int chunkCells = 0;
    TerrainStyle style;
    std::unique_ptr<TerrainMesher> mesher;
    uint64_t generation = 0;
    uint64_t lastUsed = 0;
  };
  const Bounds& boundsOf(const std::shared_ptr<const MeshData>& m, uint64_t version);

  uint64_t frame_ = 0;
  uint64_t generations_ = 0;
  std::unordered_map<const MeshData*, Bounds> bounds_;
  std::unordered_map<const TerrainRenderer*, TerrainState> terrains_;
};

}  // namespace zl
