#pragma once
// Many copies of one mesh (trees): each instance a position, yaw and scale in the object's space.
// Near the camera the mesh itself is drawn; beyond `lodDistance` a cheap impostor (two crossed,
// alpha-cut quads) stands in; beyond the draw distance nothing is drawn.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/MeshData.hpp"
#include "engine/render/InstanceLinks.hpp"
#include "engine/render/RenderList.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class InstancedMeshRenderer : public RenderListed<InstancedMeshRenderer> {
 public:
  std::string mesh = "tree";  // a generated kind, as for MeshRenderer; ignored while meshData is set
  Vec3 size{5, 10, 5};        // as for MeshRenderer
  int segments = 6;
  Color color{1, 1, 1, 1};      // multiplies the vertex colours
  std::vector<Vec3> positions;  // instance positions, local to the object
  std::vector<float> yaws;      // degrees about y; missing entries are 0
  std::vector<float> scales;    // uniform; missing entries are 1
  float lodDistance = 150;      // metres: mesh closer, impostor farther (times the quality level's tree factor)
  float drawDistance = 6000;    // metres: not drawn beyond (the quality level's draw distance may cut it)
  bool impostors = true;        // false: the mesh at every distance
  Color impostorColor{0.15f, 0.34f, 0.16f, 1};
  bool castShadows = true;

  std::shared_ptr<MeshData> meshData;  // set from code
  InstanceLinks links;                 // set from code: instances switched and scaled by scene objects

  void addInstance(Vec3 localPosition, float yawDegrees = 0, float scale = 1);
  void clearInstances();
  size_t instanceCount() const { return positions.size(); }
  float yawOf(size_t i) const { return i < yaws.size() ? yaws[i] : 0.0f; }
  float scaleOf(size_t i) const { return i < scales.size() ? scales[i] : 1.0f; }
  // What is drawn: the list scale times the linked object's (0: not drawn).
  float instanceScale(size_t i) const { return links.empty() ? scaleOf(i) : scaleOf(i) * links.factor(i, transform()); }
  std::shared_ptr<const MeshData> resolvedMesh();

  static void reflect(TypeBuilder<InstancedMeshRenderer>& t);
};

}  // namespace zl
