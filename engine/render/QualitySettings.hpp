#pragma once
// The five quality levels (0 "Very Low" .. 4 "Very High"), each with a desktop and a mobile render
// pipeline asset, and the active asset the renderer reads every frame. A plain class; the application
// registers one as a World service (world.service<QualitySettings>()), the same in headless runs.
#include <array>
#include <string>

namespace zl {

// What one quality preset renders.
struct RenderPipelineAsset {
  std::string name;             // "MediumQuality_PC", "MediumQuality" (mobile), ...
  float resolutionScale = 1;    // the 3D scene renders at this fraction of the window, then is scaled up
  float drawDistance = 7000;    // metres: nothing farther is drawn; fog closes in before it
  int msaaSamples = 0;          // anti-aliasing: 0 none, else 2, 4 or 8 samples
  bool shadows = true;          // the sun casts a shadow map near the camera
  float shadowDistance = 150;   // metres around the camera the shadow map covers
  int shadowResolution = 1024;  // texels a side of the shadow map
  int particleBudget = 1000;    // particles a system keeps alive at most, and drawn per frame in all
  float lodBias = 1;            // multiplies the terrain's level-of-detail distance
  float treeLodBias = 1;        // multiplies the trees' mesh-to-impostor distance
  int groundDetail = 2;         // the ground's shading pattern: 0 none, 1 broad patches, 2 and fine clumps
  bool softShadows = true;      // shadow edges blended over four texels, else one texel hard
  bool operator==(const RenderPipelineAsset&) const = default;
};

class QualitySettings {
 public:
  static constexpr int kLevels = 5;
  static const char* levelName(int level);                           // "Very Low", "Low", "Medium", "High", "Very High"
  static const RenderPipelineAsset& preset(int level, bool mobile);  // level clamped to 0..4
  static const RenderPipelineAsset* findAsset(const std::string& name);  // by preset name, or null

  QualitySettings();  // medium, desktop

  // Selects a level (clamped to 0..4) and makes its preset for the current platform the active asset.
  // Without applyExpensiveChanges the anti-aliasing in force stays until applyExpensiveChanges().
  void setQualityLevel(int level, bool applyExpensiveChanges = true);
  int qualityLevel() const { return level_; }
  void applyExpensiveChanges();

  const RenderPipelineAsset& renderPipelineAsset() const { return active_; }
  void setRenderPipelineAsset(const RenderPipelineAsset& asset);  // takes effect at once, in full

  void setMobile(bool mobile);  // picks the other preset of the current level
  bool mobile() const { return mobile_; }

  int targetFrameRate = 60;  // frames per second the window aims at; 0 or below: as fast as possible
  // False in runs that never draw a frame (headless): content built only to be looked at (renderers,
  // growing trees) may then be left out.
  bool framesDrawn = true;

 private:
  int level_ = 2;
  bool mobile_ = false;
  RenderPipelineAsset active_;
  int pendingMsaa_ = -1;  // the anti-aliasing waiting for applyExpensiveChanges, or -1
};

}  // namespace zl
