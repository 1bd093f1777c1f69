#pragma once
// The home screen ("MainMenu"): the build's version, the home, graphics and general panels, starting a
// flight through the loading screen, and quitting (the exit button, or Escape held down).
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Text;
}  // namespace zl

namespace zephlan {

class GlobalVariables;

class HomeScreenController : public Component {
 public:
  ObjectRef panel_HomeScreen;
  ObjectRef panel_GraphicSettings;
  ObjectRef panel_GeneralSettings;
  Ref<Text> text_VersionNum;
  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;

  void onStart() override;
  void onUpdate() override;
  void startGame();
  void openPanel_Graphics();
  void openPanel_HomeScreen();
  void openPanel_GeneralSettings();
  void exit();

  static void reflect(TypeBuilder<HomeScreenController>& t);
};

}  // namespace zephlan
