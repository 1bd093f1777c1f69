#include "engine/render/Renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/render/DrawListBuilder.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/private/RenderPasses.hpp"
#include "engine/render/private/RenderResources.hpp"

// A frame is gathered first (DrawListBuilder: no GL, every choice of what to draw), then drawn by the
// passes (shadow, opaque, blended), which change nothing in the scene.

namespace zl {

struct Renderer::Impl {
  RenderResources res;
  DrawListBuilder builder;
  DrawList list;
  QualitySettings fallbackQuality;
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() = default;

void Renderer::setTargetSize(int w, int h) {
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
}

void Renderer::sceneUnloaded(World&) {
  // Terrain renderers of the old scene are gone; their chunks would never be drawn again.
  impl_->builder.clearTerrains();
  impl_->res.clearTerrains();
}

void Renderer::render(World& world) {
  Impl& s = *impl_;
  RenderResources& res = s.res;
  stats_ = {};
  QualitySettings* q = world.service<QualitySettings>();
  const RenderPipelineAsset& asset = (q ? q : &s.fallbackQuality)->renderPipelineAsset();

  // ---- update: what this frame draws
  s.builder.gather(world, asset, static_cast<float>(width_) / static_cast<float>(height_), s.list);
  res.frame = s.builder.frame();
  const DrawList& list = s.list;
  if (beforeDraw_) beforeDraw_();

  // ---- the target
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  int samples = std::clamp(asset.msaaSamples, 0, static_cast<int>(maxSamples));
  float scale = std::clamp(asset.resolutionScale, 0.1f, 2.0f);
  int sw = std::max(1, static_cast<int>(std::lround(width_ * scale)));
  int sh = std::max(1, static_cast<int>(std::lround(height_ * scale)));
  // At full resolution without anti-aliasing the scene goes straight to the window: the software
  // rasteriser pays for every copy.
  bool direct = sw == width_ && sh == height_ && samples == 0;
  if (direct)
    res.destroyTargets();
  else
    res.ensureTargets(sw, sh, samples);
  GLuint target = direct ? 0 : res.sceneFbo;
  stats_.sceneWidth = sw;
  stats_.sceneHeight = sh;
  stats_.msaaSamples = samples;

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, sw, sh);
  // The overlay drew with its own state last frame; start from known state.
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glStencilMask(0xff);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  // ---- draw
  if (!list.hasCamera) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    stats_.drewCamera = true;
    if (list.shadows) {
      drawShadowPass(res, list, stats_);
      glFlush();  // the rasteriser threads fill the shadow map while the opaque pass is prepared
      glBindFramebuffer(GL_FRAMEBUFFER, target);
      glViewport(0, 0, sw, sh);
    }
    drawOpaquePass(res, list, stats_);
    drawBlendedPass(res, list, stats_);
  }

  // ---- present: resolve and scale the scene's own target into the window
  if (!direct) {
    GLuint src = res.sceneFbo;
    if (samples > 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, res.sceneFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, res.resolveFbo);
      glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      src = res.resolveFbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    bool same = sw == width_ && sh == height_;
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  if (s.builder.frame() % 120 == 0) {
    s.builder.evictUnused();
    res.evictUnused();
  }
}

}  // namespace zl
