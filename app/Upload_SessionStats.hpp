#pragma once
// The flight record: each time the hub reports the glider newly on the ground (a landing or a crash),
// posts the flight's time, distance and frame rate with the player and build to the statistics server,
// once, with no retry; the reply or the error goes to the log.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/loop/Task.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class GlobalVariables;
class MainMenuController;

class Upload_SessionStats : public Component {
 public:
  static constexpr const char* kPath = "/Zephlan/ajax/SubmitSession.aspx";

  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;
  ObjectRef mainMenu;
  Ref<MainMenuController> mainMenuScript;
  bool isOnGround_LastFrame = false;

  void onStart() override;
  void onUpdate() override;

  // The record's body for the shared state, the hub's flight values and the active scene's name.
  static std::string recordBody(const GlobalVariables& gv, const MainMenuController& hub, const std::string& level);

  static void reflect(TypeBuilder<Upload_SessionStats>& t);

 private:
  Task upload();
};

}  // namespace zephlan
