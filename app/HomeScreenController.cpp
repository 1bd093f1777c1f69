/*
 * Runs the main menu: it switches between three panels, prints the version and leads on to the
 * loading scene or out of the application. onStart looks up the shared state by tag and fills the
 * version text. After that the registered operations do the work, while onUpdate polls the
 * keyboard; leaving by key and by operation both go through exit().
 */
#include "app/HomeScreenController.hpp"

#include "core/GlobalVariables.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Text.hpp"

namespace zephlan {

namespace {
// A reference that yields no object is skipped, so a scene may lack a panel.
void show(const ObjectRef& o, bool on) {
  if (Object* p = o.get()) p->setActive(on);
}
}  // namespace

void HomeScreenController::onStart() {
  if (Object* gv = world().findWithTag("globalVariables")) {
    globalVariables = gv->ref();
    if (auto* s = gv->getComponent<GlobalVariables>()) globalVariablesScript = s->ref<GlobalVariables>();
  }
  // Without the shared state the text is "Version: " with nothing after it.
  std::string version = globalVariablesScript ? globalVariablesScript->versionNum : std::string();
  if (Text* t = text_VersionNum.get()) t->text = "Version: " + version;
}

void HomeScreenController::onUpdate() {
  // Held, not only pressed this frame: a key still down from the previous scene quits as well.
  if (auto* in = world().service<Input>(); in && in->getKey(Key::Escape)) exit();
}

void HomeScreenController::startGame() { world().loadScene("LevelLoader"); }

// Each of the three openers sets all three panels, so the result does not depend on which one was
// open before; a new panel has to be added to each of them.
void HomeScreenController::openPanel_Graphics() {
  show(panel_HomeScreen, false);
  show(panel_GraphicSettings, true);
  show(panel_GeneralSettings, false);
}

void HomeScreenController::openPanel_HomeScreen() {
  show(panel_HomeScreen, true);
  show(panel_GraphicSettings, false);
  show(panel_GeneralSettings, false);
}

void HomeScreenController::openPanel_GeneralSettings() {
  show(panel_HomeScreen, false);
  show(panel_GraphicSettings, false);
  show(panel_GeneralSettings, true);
}

void HomeScreenController::exit() { world().quit(); }

void HomeScreenController::reflect(TypeBuilder<HomeScreenController>& t) {
  t.field("panel_HomeScreen", &HomeScreenController::panel_HomeScreen)
      .field("panel_GraphicSettings", &HomeScreenController::panel_GraphicSettings)
      .field("panel_GeneralSettings", &HomeScreenController::panel_GeneralSettings)
      .field("text_VersionNum", &HomeScreenController::text_VersionNum)
      .op("startGame", &HomeScreenController::startGame)
      .op("openPanel_Graphics", &HomeScreenController::openPanel_Graphics)
      .op("openPanel_HomeScreen", &HomeScreenController::openPanel_HomeScreen)
      .op("openPanel_GeneralSettings", &HomeScreenController::openPanel_GeneralSettings)
      .op("exit", &HomeScreenController::exit);
}

}  // namespace zephlan
