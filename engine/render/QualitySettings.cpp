#include "engine/render/QualitySettings.hpp"

#include <algorithm>

namespace zl {

namespace {

// Chosen for the software rasteriser's budget at 1280x720 with two rasteriser threads, where the cost
// is shading pixels, not triangles: every value and instruction of a fragment shader is paid on every
// pixel. Every level lights per vertex; what a level adds per pixel is what it pays for. Medium adds the
// ground's broad shading pattern (over the light per vertex, which costs far less than lighting per
// pixel) and reaches farther with finer terrain; high adds the sun's shadow near the camera with soft
// edges, which lights the ground under it per pixel, and the pattern's fine clumps near the viewer; very
// high reaches farther still, its shadow farther and sharper. Only very low renders below window size:
// scaling the picture up costs the software rasteriser a full-window pass of its own (about as much as
// the terrain at three quarters of the size saves), so full resolution drawn straight to the window is
// the cheaper way. No desktop level multisamples, which the software rasteriser pays for in full on
// every pixel. Draw distances stay long even at the low levels: from cloud base the ground is 2.5 km
// away, and distant terrain costs few triangles. Mobile presets trade resolution and distance for speed.
//              name                    scale  draw  msaa shadow shDist shRes particles lod  tree detail soft
const std::array<RenderPipelineAsset, 5> kDesktop = {{
    {"VeryLowQuality_PC", 0.5f, 3500, 0, false, 0, 0, 200, 0.5f, 0.4f, 0, false},
    {"LowQuality_PC", 1.0f, 4500, 0, false, 0, 0, 500, 0.7f, 0.6f, 0, false},
    {"MediumQuality_PC", 1.0f, 6000, 0, false, 0, 0, 1000, 0.8f, 1.0f, 1, false},
    {"HighQuality_PC", 1.0f, 8000, 0, true, 150, 1024, 2000, 1.3f, 1.3f, 2, true},
    {"VeryHighQuality_PC", 1.0f, 10000, 0, true, 200, 1536, 4000, 1.5f, 1.6f, 2, true},
}};
const std::array<RenderPipelineAsset, 5> kMobile = {{
    {"VeryLowQuality", 0.5f, 3500, 0, false, 0, 0, 100, 0.5f, 0.3f, 0, false},
    {"LowQuality", 0.6f, 4500, 0, false, 0, 0, 250, 0.6f, 0.5f, 2, false},
    {"MediumQuality", 0.75f, 5500, 0, false, 0, 0, 500, 0.8f, 0.8f, 2, false},
    {"HighQuality", 0.85f, 7000, 2, true, 120, 1024, 1000, 1.0f, 1.0f, 2, true},
    {"VeryHighQuality", 1.0f, 9000, 2, true, 150, 1024, 2000, 1.5f, 1.5f, 2, true},
}};
const char* kNames[5] = {"Very Low", "Low", "Medium", "High", "Very High"};

int clampLevel(int level) { return std::clamp(level, 0, QualitySettings::kLevels - 1); }

}  // namespace

const char* QualitySettings::levelName(int level) { return kNames[clampLevel(level)]; }

const RenderPipelineAsset& QualitySettings::preset(int level, bool mobile) {
  return mobile ? kMobile[clampLevel(level)] : kDesktop[clampLevel(level)];
}

const RenderPipelineAsset* QualitySettings::findAsset(const std::string& name) {
  for (auto* list : {&kDesktop, &kMobile})
    for (const auto& a : *list)
      if (a.name == name) return &a;
  return nullptr;
}

QualitySettings::QualitySettings() : active_(preset(2, false)) {}

void QualitySettings::setQualityLevel(int level, bool applyExpensive) {
  level_ = clampLevel(level);
  int msaaInForce = active_.msaaSamples;
  active_ = preset(level_, mobile_);
  if (!applyExpensive && active_.msaaSamples != msaaInForce) {
    pendingMsaa_ = active_.msaaSamples;
    active_.msaaSamples = msaaInForce;
  } else {
    pendingMsaa_ = -1;
  }
}

void QualitySettings::applyExpensiveChanges() {
  if (pendingMsaa_ >= 0) active_.msaaSamples = pendingMsaa_;
  pendingMsaa_ = -1;
}

void QualitySettings::setRenderPipelineAsset(const RenderPipelineAsset& asset) {
  active_ = asset;
  pendingMsaa_ = -1;
}

void QualitySettings::setMobile(bool mobile) {
  if (mobile == mobile_) return;
  mobile_ = mobile;
  active_ = preset(level_, mobile_);
  pendingMsaa_ = -1;
}

}  // namespace zl
