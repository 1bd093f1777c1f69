#pragma once
// Hands the view from the intro camera to the chase camera when the intro flight arrives, and tells the
// hub whether the intro is running. A stand-in for the full camera manager, which cycles every view.
#include "cameras/IntroCam.hpp"
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class MainMenuController;

class ChaseViewSwitch : public Component {
 public:
  Ref<IntroCam> introCam;  // the intro flight
  ObjectRef introCamera;   // the intro camera's object, shown while the intro runs
  ObjectRef chaseCamera;   // the chase camera's object, shown after it

  static void reflect(TypeBuilder<ChaseViewSwitch>& b);
  void onStart() override;
  void onLateUpdate() override;

 private:
  Ref<MainMenuController> hub_;
};

}  // namespace zephlan
