#include "engine/input/InputSystem.hpp"

#include <algorithm>

#include "engine/loop/Paths.hpp"

namespace zl {

void InputSystem::addSource(InputSource* s) {
  if (s && std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void InputSystem::removeSource(InputSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

InputFrame InputSystem::frameOf(const World& world) {
  // The World sets unscaledDeltaTime to this frame's real time before its systems' beginFrame.
  double dt = std::clamp(world.time.unscaledDeltaTime, 0.0, world.clock.maxFrameTime);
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

InputInstallation::~InputInstallation() {
  world_.removeSystem(system_.get());
  if (world_.service<Input>() == input_.get()) world_.setService<Input>(nullptr);
}

InputSource* InputInstallation::addDeviceSource(std::unique_ptr<InputSource> s) {
  devices_.push_back(std::move(s));
  rewire();
  return devices_.back().get();
}

void InputInstallation::rewire() {
  // Devices first, then the script (so it can override what a device did), then the emulator (reads keys).
  for (auto& d : devices_) system_->removeSource(d.get());
  system_->removeSource(script_.get());
  system_->removeSource(emulator_.get());
  for (auto& d : devices_) system_->addSource(d.get());
  if (script_) system_->addSource(script_.get());
  if (emulator_) system_->addSource(emulator_.get());
}

std::unique_ptr<InputInstallation> installInput(World& world, const InputOptions& options) {
  std::unique_ptr<InputInstallation> in(new InputInstallation(world));
  in->input_ = std::make_unique<Input>();
  in->input_->loadAxes(options.axesPath.empty() ? Paths::assetsPath() + "/input/axes.json" : options.axesPath);
  if (!options.scriptPath.empty())
    in->script_ = std::make_unique<InputScriptPlayer>(InputScript::load(options.scriptPath));
  if (options.mobileEmulation) in->emulator_ = std::make_unique<DeviceEmulator>();
  in->system_ = std::make_unique<InputSystem>(*in->input_);
  in->rewire();
  world.setService<Input>(in->input_.get());
  world.addSystem(in->system_.get());
  return in;
}

}  // namespace zl
