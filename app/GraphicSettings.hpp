#pragma once
// The graphics panel: five quality levels, each selecting the engine's quality level 0-4 and the phone or
// desktop render pipeline asset of that level at once, with a marker on the chosen one; the choice is
// saved to the settings file at once. At start it applies the saved level.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class GlobalVariables;

class GraphicSettings : public Component {
 public:
  // Render pipeline assets by preset name (QualitySettings::findAsset): phone and tablet, then desktop.
  std::string veryLowQuality, veryLowQuality_PC;
  std::string lowQuality, lowQuality_PC;
  std::string mediumQuality, mediumQuality_PC;
  std::string highQuality, highQuality_PC;
  std::string veryHighQuality, veryHighQuality_PC;
  ObjectRef UI_veryLowSelected;
  ObjectRef UI_lowSelected;
  ObjectRef UI_medSelected;
  ObjectRef UI_highSelected;
  ObjectRef UI_veryHighSelected;
  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;
  std::string settings_Graphics;  // the shared line as it was at start

  void onStart() override;
  void setToVeryLowQuality();
  void setToLowQuality();
  void setToMediumQuality();
  void setToHightQuality();
  void setToVeryHightQuality();

  static void reflect(TypeBuilder<GraphicSettings>& t);

 private:
  void apply(int level, const std::string& mobileAsset, const std::string& pcAsset, const std::string& line);
};

}  // namespace zephlan
