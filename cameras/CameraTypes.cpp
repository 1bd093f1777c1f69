#include "cameras/CameraTypes.hpp"

#include "cameras/Bounce.hpp"
#include "cameras/ChaseViewSwitch.hpp"
#include "cameras/CopyPosition.hpp"
#include "cameras/CopyRotation.hpp"
#include "cameras/IntroCam.hpp"
#include "cameras/LookAt.hpp"
#include "cameras/MoveForward.hpp"
#include "cameras/RotateInCicle.hpp"
#include "cameras/RotationAdjust.hpp"
#include "core/Zephlan.hpp"

namespace zephlan {

void registerCameraTypes() {
  auto& r = TypeRegistry::instance();
  r.add<IntroCam>("IntroCam");
  r.add<LookAt>("LookAt");
  r.add<CopyPosition>("CopyPosition");
  r.add<CopyRotation>("CopyRotation");
  r.add<MoveForward>("MoveForward");
  r.add<RotateInCicle>("RotateInCicle");
  r.add<RotationAdjust>("RotationAdjust");
  r.add<Bounce>("Bounce");
  r.add<ChaseViewSwitch>("ChaseViewSwitch");
}

}  // namespace zephlan
