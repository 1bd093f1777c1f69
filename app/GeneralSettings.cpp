#include "app/GeneralSettings.hpp"

#include "core/GlobalVariables.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void GeneralSettings::onStart() {
  Object* gv = world().findWithTag("globalVariables");
  GlobalVariables* s = gv ? gv->getComponent<GlobalVariables>() : nullptr;
  // Started without the shared state, the check marks stay as the scene has them.
  if (!s) return;
  globalVariables = gv->ref();
  globalVariablesScript = s->ref<GlobalVariables>();
  settings_Units = s->settings_Units;
  updateCheck();
}

void GeneralSettings::updateCheck() {
  // The same rule as the shared state's: anything but exactly "units=imperial" is metric.
  bool imperial = settings_Units == "units=imperial";
  if (Object* o = check_Imperial.get()) o->setActive(imperial);
  if (Object* o = check_Metric.get()) o->setActive(!imperial);
}

void GeneralSettings::choose(const char* line) {
  settings_Units = line;
  if (GlobalVariables* gv = globalVariablesScript.get()) {
    gv->settings_Units = line;
    gv->updateSettingsFile();  // a failure is logged; the choice stays in force for this run
  }
  // The mark follows the choice in force even when the save failed, so the screen never contradicts it.
  updateCheck();
}

void GeneralSettings::setCheck_Imperial() { choose("units=imperial"); }
void GeneralSettings::setCheck_Metric() { choose("units=metric"); }

void GeneralSettings::reflect(TypeBuilder<GeneralSettings>& t) {
  t.field("check_Imperial", &GeneralSettings::check_Imperial)
      .field("check_Metric", &GeneralSettings::check_Metric)
      .field("settings_Units", &GeneralSettings::settings_Units)
      .op("updateCheck", &GeneralSettings::updateCheck)
      .op("setCheck_Imperial", &GeneralSettings::setCheck_Imperial)
      .op("setCheck_Metric", &GeneralSettings::setCheck_Metric);
}

}  // namespace zephlan
