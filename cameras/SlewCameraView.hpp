#pragma once
// Shows the slew camera it sits on while slew mode is on, on top of whatever view the camera manager
// has chosen (which stays as it is); while slew mode is off it keeps the camera off and stands it where
// the window's camera is, so slewing starts from the view of the moment.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Camera;
}  // namespace zl

namespace zephlan {

class MainMenuController;

class SlewCameraView : public Component {
 public:
  Ref<Camera> slewCamera;  // the camera the slew controller flies

  void onStart() override;
  void onLateUpdate() override;
  static void reflect(TypeBuilder<SlewCameraView>& t);

 private:
  Ref<MainMenuController> hub_;
};

}  // namespace zephlan
