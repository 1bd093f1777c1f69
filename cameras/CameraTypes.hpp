#pragma once
// Registers the camera components with the TypeRegistry: "IntroCam", "LookAt", "CopyPosition",
// "CopyRotation", "MoveForward", "RotateInCicle", "RotationAdjust", "Bounce". Call once from main and tests.
#include "core/Zephlan.hpp"

namespace zephlan {

void registerCameraTypes();

}  // namespace zephlan
