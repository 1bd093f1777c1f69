/*
 * Keeps instances as parallel lists joined by index, and picks the mesh they share.
 */
#include "engine/render/InstancedMeshRenderer.hpp"

#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderList.hpp"

namespace zl {

void InstancedMeshRenderer::addInstance(Vec3 p, float yaw, float scale) {
  // Keep the three lists the same length so entries line up.
  yaws.resize(positions.size(), 0.0f);
  // Pads a short list with defaults and cuts a long one: with 3 positions and 1 scale, two 1s are
  // added, so the new scale lands at index 3 beside its position.
  scales.resize(positions.size(), 1.0f);
  positions.push_back(p);
  yaws.push_back(yaw);
  scales.push_back(scale);
}

void InstancedMeshRenderer::clearInstances() {
  positions.clear();
  yaws.clear();
  scales.clear();
  // Links go by index, so any left here would switch and scale whatever instances are added next.
  links.clear();
}

std::shared_ptr<const MeshData> InstancedMeshRenderer::resolvedMesh() {
  // A mesh set from code wins over the generated kind.
  if (meshData) return meshData;
  return generatedMesh(mesh, size, segments, 0);
}

void InstancedMeshRenderer::reflect(TypeBuilder<InstancedMeshRenderer>& t) {
  // meshData and links are not registered, so code using these fields does not see them.
  t.field("mesh", &InstancedMeshRenderer::mesh)
      .field("size", &InstancedMeshRenderer::size)
      .field("segments", &InstancedMeshRenderer::segments)
      .field("color", &InstancedMeshRenderer::color)
      .field("positions", &InstancedMeshRenderer::positions)
      .field("yaws", &InstancedMeshRenderer::yaws)
      .field("scales", &InstancedMeshRenderer::scales)
      .field("lodDistance", &InstancedMeshRenderer::lodDistance)
      .field("drawDistance", &InstancedMeshRenderer::drawDistance)
      .field("impostors", &InstancedMeshRenderer::impostors)
      .field("impostorColor", &InstancedMeshRenderer::impostorColor)
      .field("castShadows", &InstancedMeshRenderer::castShadows);
}

}  // namespace zl
