/*
 * Turns a saved text line or a chosen level into a render quality. onStart finds the shared
 * GlobalVariables, copies its graphics line and calls the matching setter; the setters differ only
 * in the arguments they hand to apply. There the engine's level and pipeline asset change first,
 * then the markers, then the shared line and the settings file. apply works through the reference
 * that onStart stores, so onStart has to come first.
 */
#include "app/GraphicSettings.hpp"

#include "core/GlobalVariables.hpp"
#include "engine/loop/Log.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void GraphicSettings::onStart() {
  if (Object* gv = world().findWithTag("globalVariables")) {
    globalVariables = gv->ref();
    if (auto* s = gv->getComponent<GlobalVariables>()) {
      globalVariablesScript = s->ref<GlobalVariables>();
      settings_Graphics = s->settings_Graphics;
    }
  } else {
    settings_Graphics = "graphics=medium";
  }
  // These tests read the component's own copy, which apply leaves alone while it rewrites the
  // shared line, so at most one setter runs. "graphics=high" matches the fourth test and gives
  // level 3; an unknown line matches none and leaves the quality as it was.
  if (settings_Graphics == "graphics=verylow") setToVeryLowQuality();
  if (settings_Graphics == "graphics=low") setToLowQuality();
  if (settings_Graphics == "graphics=medium") setToMediumQuality();
  if (settings_Graphics == "graphics=high") setToHightQuality();
  if (settings_Graphics == "graphics=veryhigh") setToVeryHightQuality();
}

void GraphicSettings::apply(int level, const std::string& mobileAsset, const std::string& pcAsset,
                            const std::string& line) {
  GlobalVariables* gv = globalVariablesScript.get();
  // The platform flag and the save need the shared state; without it nothing is applied.
  if (!gv) return;
  bool mobile = gv->platform_IsMobile;
  if (auto* quality = world().service<QualitySettings>()) {
    const std::string& name = mobile ? mobileAsset : pcAsset;
    const RenderPipelineAsset* asset = QualitySettings::findAsset(name);
    // The preset stands in for an unknown asset name, so the pointer is set by the time it is
    // dereferenced below.
    if (!asset) {
      Log::warning("GraphicSettings: no render pipeline asset '" + name + "'; using the level's own");
      asset = &QualitySettings::preset(level, mobile);
    }
    // The level without its expensive changes, then the platform's asset of that level, which is what
    // renders from now on.
    quality->setQualityLevel(level, false);
    quality->setRenderPipelineAsset(*asset);
  }
  // The position in this array is the quality level, so its order has to match the numbers the
  // setters pass: level 2 switches UI_medSelected on and the other four off.
  ObjectRef markers[5] = {UI_veryLowSelected, UI_lowSelected, UI_medSelected, UI_highSelected, UI_veryHighSelected};
  for (int i = 0; i < 5; ++i)
    if (Object* m = markers[i].get()) m->setActive(i == level);
  // The save takes no argument, so the choice has to be in the shared state before it is called.
  gv->settings_Graphics = line;
  gv->updateSettingsFile();
}

// In each setter the level, the asset pair and the line belong together. The line must equal the
// text onStart tests for, or the saved choice would not be applied at the next start.
void GraphicSettings::setToVeryLowQuality() { apply(0, veryLowQuality, veryLowQuality_PC, "graphics=verylow"); }
void GraphicSettings::setToLowQuality() { apply(1, lowQuality, lowQuality_PC, "graphics=low"); }
void GraphicSettings::setToMediumQuality() { apply(2, mediumQuality, mediumQuality_PC, "graphics=medium"); }
void GraphicSettings::setToHightQuality() { apply(3, highQuality, highQuality_PC, "graphics=high"); }
void GraphicSettings::setToVeryHightQuality() { apply(4, veryHighQuality, veryHighQuality_PC, "graphics=veryhigh"); }

void GraphicSettings::reflect(TypeBuilder<GraphicSettings>& t) {
  using G = GraphicSettings;
  t.field("veryLowQuality", &G::veryLowQuality)
      .field("veryLowQuality_PC", &G::veryLowQuality_PC)
      .field("lowQuality", &G::lowQuality)
      .field("lowQuality_PC", &G::lowQuality_PC)
      .field("mediumQuality", &G::mediumQuality)
      .field("mediumQuality_PC", &G::mediumQuality_PC)
      .field("highQuality", &G::highQuality)
      .field("highQuality_PC", &G::highQuality_PC)
      .field("veryHighQuality", &G::veryHighQuality)
      .field("veryHighQuality_PC", &G::veryHighQuality_PC)
      .field("UI_veryLowSelected", &G::UI_veryLowSelected)
      .field("UI_lowSelected", &G::UI_lowSelected)
      .field("UI_medSelected", &G::UI_medSelected)
      .field("UI_highSelected", &G::UI_highSelected)
      .field("UI_veryHighSelected", &G::UI_veryHighSelected)
      .field("settings_Graphics", &G::settings_Graphics)
      .op("setToVeryLowQuality", &G::setToVeryLowQuality)
      .op("setToLowQuality", &G::setToLowQuality)
      .op("setToMediumQuality", &G::setToMediumQuality)
      .op("setToHightQuality", &G::setToHightQuality)
      .op("setToVeryHightQuality", &G::setToVeryHightQuality);
}

}  // namespace zephlan
