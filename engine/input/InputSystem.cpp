/*
 * Carries the Input service through one frame, calling the sources in the same order at the start
 * and at the end.
 */
#include "engine/input/InputSystem.hpp"

#include <algorithm>

namespace zl {

void InputSystem::addSource(InputSource* s) {
  // Null and a source already listed are ignored, so no source is fed twice a frame.
  if (s && std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void InputSystem::removeSource(InputSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

InputFrame InputSystem::frameOf(const World& world) {
  // The World sets unscaledDeltaTime to this frame's real time before its systems' beginFrame.
  double dt = std::clamp(world.time.unscaledDeltaTime, 0.0, world.clock.maxFrameTime);
  // frameCount has not yet counted this frame: 0 gives frame 1.
  return {dt, world.time.time + dt, world.time.frameCount + 1};
}

void InputSystem::beginFrame(World& world) {
  InputFrame f = frameOf(world);
  input_.beginFrame();
  for (InputSource* s : sources_) s->feed(input_, f);
  input_.update(f.dt);
}

void InputSystem::endFrame(World&) {
  for (InputSource* s : sources_) s->afterFrame(input_);
}

}  // namespace zl
