#pragma once
// Registers the render components with the TypeRegistry so scene data can name them.
namespace zl {
void registerRenderTypes();  // Camera, MeshRenderer, Light, RenderSettings, TerrainRenderer,
                             // InstancedMeshRenderer, Billboard, CloudPuffs, ParticleSystem
}
