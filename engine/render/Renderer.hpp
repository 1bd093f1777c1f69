#pragma once
// The OpenGL 3.3 renderer: a WorldSystem that draws the main camera's view in the frame's render step.
// It only reads the scene. Needs a current OpenGL context when created (the window runner makes one);
// headless runs do not install it. Each frame is first gathered without GL into a DrawList
// (DrawListBuilder), then drawn by the shadow, opaque and blended passes (private/). Draw order: terrain,
// meshes, trees (mesh near, impostors far), the sky where nothing was drawn, then see-through meshes,
// clouds, billboards and particles blended back to front. The active quality asset (the QualitySettings
// service, or medium) is read every frame: resolution scale, draw distance, anti-aliasing, shadow and
// particle budget apply at once.
#include <functional>
#include <memory>

#include "engine/scene/World.hpp"

namespace zl {

class QualitySettings;

struct RenderStats {
  size_t triangles = 0;
  size_t drawCalls = 0;
  size_t terrainChunks = 0;
  size_t treeMeshes = 0;     // instances drawn as meshes
  size_t treeImpostors = 0;  // instances drawn as impostors
  size_t meshes = 0;
  size_t billboards = 0;                // particles, puffs and billboards
  int sceneWidth = 0, sceneHeight = 0;  // the 3D scene's resolution after the resolution scale
  int msaaSamples = 0;
  bool shadows = false;
  bool drewCamera = false;  // false: no live camera, the frame was cleared to black
};

class Renderer : public WorldSystem {
 public:
  Renderer();  // loads the shaders from assets/shaders; throws std::runtime_error on a GL error
  ~Renderer() override;

  void setTargetSize(int widthPx, int heightPx);  // the window's drawable; the runner sets it each frame
  // Runs each frame once it is gathered, before its first GL call. The window runner presents the frame
  // before there, so that frame's fill on the rasteriser threads overlaps this one's gather.
  void setBeforeDraw(std::function<void()> fn) { beforeDraw_ = std::move(fn); }
  void render(World& world) override;
  void sceneUnloaded(World& world) override;
  const RenderStats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
  std::function<void()> beforeDraw_;
  int width_ = 1, height_ = 1;
};

}  // namespace zl
