#pragma once
// The renderer's passes over a gathered DrawList. They only draw: everything they read was decided
// when the list was gathered. Each leaves its GL state as the next pass expects it.
#include "engine/render/DrawList.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/private/RenderResources.hpp"

namespace zl {

// Into the shadow map: the meshes and trees that cast inside it. Leaves the shadow framebuffer bound.
void drawShadowPass(RenderResources& res, const DrawList& list, RenderStats& stats);
// Into the bound target: clear, then terrain, opaque meshes, trees as meshes and impostors, and the sky.
void drawOpaquePass(RenderResources& res, const DrawList& list, RenderStats& stats);
// Over it, far to near and without writing depth: see-through meshes, then clouds, billboards and
// particles; last the debug lines, depth-tested.
void drawBlendedPass(RenderResources& res, const DrawList& list, RenderStats& stats);

// Shared by the lit passes.
void setFrameUniforms(GlProgram& p, const DrawList& list);
// Meshes with the lit program's mesh variants, `shadows` (0 or kLitShadows) added.
void drawLitMeshes(RenderResources& res, const DrawList& list, const std::vector<DrawList::Mesh>& meshes,
                   unsigned shadows, RenderStats& stats);
void drawInstanced(RenderResources& res, GpuMesh& g, const std::vector<TreeInstance>& list, RenderStats& stats);

}  // namespace zl
