#pragma once
// Draws a mesh on its object with a simple lit material: colour (or the mesh's vertex colours), sun,
// ambient and fog. The mesh is either generated from `mesh` and the size fields, or set from code.
#include <memory>
#include <string>

#include "engine/math/MeshData.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class MeshRenderer : public RenderListed<MeshRenderer> {
 public:
  // "box", "sphere", "cylinder", "cone", "plane", "canopy" or "tree"; ignored while meshData is set.
  std::string mesh = "box";
  // box: edge lengths; sphere: diameter x; cylinder, cone: diameter x, height y; plane: x by z;
  // canopy: span (arc length) x, thickness y, chord z; tree: height y, crown diameter x.
  Vec3 size{1, 1, 1};
  int segments = 16;                 // round meshes: segments around; canopy: cells
  float arcDegrees = 120;            // canopy: the arc the cells span
  Color color{0.8f, 0.8f, 0.8f, 1};  // alpha below 1: drawn see-through after the opaque scene
  bool useVertexColors = true;       // multiply by the mesh's vertex colours when it has them
  bool castShadows = true;
  bool doubleSided = false;  // draw back faces too (open or thin meshes)
  float depthOffset = 0;     // depth steps pulled toward the viewer: strips lying on other surfaces

  std::shared_ptr<MeshData> meshData;         // set from code; wins over `mesh`
  void markMeshChanged() { ++meshVersion_; }  // after editing meshData in place
  uint64_t meshVersion() const { return meshVersion_; }

  // The mesh to draw: meshData, or the shared generated mesh for the current fields (null if `mesh`
  // names no known kind; that is logged once).
  std::shared_ptr<const MeshData> resolvedMesh();

  static void reflect(TypeBuilder<MeshRenderer>& t);

 private:
  std::string cachedKey_;
  std::shared_ptr<const MeshData> cached_;
  uint64_t meshVersion_ = 0;
};

// The generated mesh for a kind and parameters, shared by every user of the same values; null for an
// unknown kind. Also used by instanced renderers.
std::shared_ptr<const MeshData> generatedMesh(const std::string& kind, Vec3 size, int segments, float arcDegrees);

}  // namespace zl
