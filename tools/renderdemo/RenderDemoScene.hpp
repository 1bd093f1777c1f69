#pragma once
// A generated landscape for render tests, the render benchmark and the demo: a valley between
// mountains on a height field, forests of instanced trees, a few procedural meshes, clouds, a particle
// plume, a sun and a camera looking up the valley. Deterministic for a seed.
#include <cstdint>
#include <memory>

#include "engine/math/HeightField.hpp"

namespace zl {

class World;
class Object;
class Camera;
class InstancedMeshRenderer;
class ParticleSystem;

struct RenderDemoOptions {
  int terrainSamples = 513;   // per side
  float terrainSize = 10000;  // metres per side
  int treeCount = 5000;
  int cloudCount = 12;
  bool meshes = true;  // the row of procedural meshes in front of the camera
  bool particles = true;
  uint64_t seed = 7;
};

struct RenderDemoScene {
  Object* terrain = nullptr;
  Object* sun = nullptr;
  Camera* camera = nullptr;
  InstancedMeshRenderer* trees = nullptr;
  ParticleSystem* plume = nullptr;
  std::shared_ptr<HeightField> field;
};

std::shared_ptr<HeightField> generateDemoTerrain(int samples, float size, uint64_t seed);
RenderDemoScene buildRenderDemoScene(World& world, const RenderDemoOptions& options = {});

}  // namespace zl
