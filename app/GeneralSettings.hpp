#pragma once
// The general settings panel: imperial or metric units with a check mark on the choice, saved to the
// settings file at once; the flight reads the choice when it starts.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class GlobalVariables;

class GeneralSettings : public Component {
 public:
  ObjectRef check_Imperial;
  ObjectRef check_Metric;
  std::string settings_Units;
  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;

  void onStart() override;
  void updateCheck();
  void setCheck_Imperial();
  void setCheck_Metric();

  static void reflect(TypeBuilder<GeneralSettings>& t);

 private:
  void choose(const char* line);
};

}  // namespace zephlan
