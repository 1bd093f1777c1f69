/*
 * Enters nine component types in the one TypeRegistry, each under the string that scene data uses
 * for it. A new render component needs its header and its own add line here, and changing a string
 * breaks scenes that use the old one.
 */
#include "engine/render/RenderTypes.hpp"

#include "engine/render/Billboard.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CloudPuffs.hpp"
#include "engine/render/InstancedMeshRenderer.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/TerrainRenderer.hpp"

namespace zl {

void registerRenderTypes() {
  auto& r = TypeRegistry::instance();
  r.add<Camera>("Camera");
  r.add<MeshRenderer>("MeshRenderer");
  r.add<Light>("Light");
  r.add<RenderSettings>("RenderSettings");
  r.add<TerrainRenderer>("TerrainRenderer");
  r.add<InstancedMeshRenderer>("InstancedMeshRenderer");
  r.add<Billboard>("Billboard");
  r.add<CloudPuffs>("CloudPuffs");
  r.add<ParticleSystem>("ParticleSystem");
}

}  // namespace zl
