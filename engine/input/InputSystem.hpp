#pragma once
// Owns the frame of the Input service: at the start of each frame (the World's first step) it clears
// the last frame's went-down/up and deltas, lets every source feed the new events in order, then ramps
// the key axes by this frame's time. After the frame it lets sources push pointer lock and visibility
// back to the device. Headless runs use it with an input script only; window runs add the SDL source.
// installInput (InputInstallation.hpp) puts it together with the service, the axes and the sources.
#include <vector>

#include "engine/input/Input.hpp"
#include "engine/input/InputSource.hpp"
#include "engine/scene/World.hpp"

namespace zl {

class InputSystem : public WorldSystem {
 public:
  explicit InputSystem(Input& input) : input_(input) {}

  void addSource(InputSource* s);  // not owned; fed in the order added
  void removeSource(InputSource* s);
  Input& input() { return input_; }

  void beginFrame(World& world) override;
  void endFrame(World& world) override;

  // The frame about to run, as the World will see it: its time is the real time capped like the
  // World's clock caps it.
  static InputFrame frameOf(const World& world);

 private:
  Input& input_;
  std::vector<InputSource*> sources_;
};

}  // namespace zl
