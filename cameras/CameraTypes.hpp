#pragma once
// Registers the camera components with the TypeRegistry: "IntroCam", "LookAt", "CopyPosition",
// "CopyRotation", "MoveForward", "RotateInCicle", "RotationAdjust", "Bounce",
// "CameraManager", "CameraSmooth", "CameraRotator", "PerspectiveCamController", "LookAround",
// "SimpleCameraController", "GyroController", "SlewCameraView". Call once from main and tests.
#include "core/Zephlan.hpp"

namespace zephlan {

void registerCameraTypes();

}  // namespace zephlan
