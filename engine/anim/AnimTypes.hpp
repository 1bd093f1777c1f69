#pragma once
// Registers the animation components with the TypeRegistry (scene data names them): Animator, PoseDriver.
namespace zl {
void registerAnimTypes();
}
