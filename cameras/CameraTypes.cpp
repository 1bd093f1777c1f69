/*
 * Adds the camera components to the one shared TypeRegistry, each under a string equal to its
 * class name. The strings are written out by hand, so renaming a class does not change its
 * registered name, and code that asks for a type by name depends on the exact spelling,
 * "RotateInCicle" included.
 */
#include "cameras/CameraTypes.hpp"

#include "cameras/Bounce.hpp"
#include "cameras/CameraManager.hpp"
#include "cameras/CameraRotator.hpp"
#include "cameras/CameraSmooth.hpp"
#include "cameras/CopyPosition.hpp"
#include "cameras/CopyRotation.hpp"
#include "cameras/GyroController.hpp"
#include "cameras/IntroCam.hpp"
#include "cameras/LookAround.hpp"
#include "cameras/LookAt.hpp"
#include "cameras/MoveForward.hpp"
#include "cameras/PerspectiveCamController.hpp"
#include "cameras/RotateInCicle.hpp"
#include "cameras/RotationAdjust.hpp"
#include "cameras/SimpleCameraController.hpp"
#include "cameras/SlewCameraView.hpp"
#include "core/Zephlan.hpp"

namespace zephlan {

void registerCameraTypes() {
  // add is instantiated with each class, which is why the full headers are included above; a new
  // component needs both its include and a line here.
  auto& r = TypeRegistry::instance();
  r.add<IntroCam>("IntroCam");
  r.add<LookAt>("LookAt");
  r.add<CopyPosition>("CopyPosition");
  r.add<CopyRotation>("CopyRotation");
  r.add<MoveForward>("MoveForward");
  r.add<RotateInCicle>("RotateInCicle");
  r.add<RotationAdjust>("RotationAdjust");
  r.add<Bounce>("Bounce");
  r.add<CameraManager>("CameraManager");
  r.add<CameraSmooth>("CameraSmooth");
  r.add<CameraRotator>("CameraRotator");
  r.add<PerspectiveCamController>("PerspectiveCamController");
  r.add<LookAround>("LookAround");
  r.add<SimpleCameraController>("SimpleCameraController");
  r.add<GyroController>("GyroController");
  r.add<SlewCameraView>("SlewCameraView");
}

}  // namespace zephlan
