/*
 * Builds the input service from its options, hooks it into a World and unhooks it on destruction.
 * Each added source triggers a rewiring, which keeps the feeding order the same whenever it was
 * added.
 */
#include "engine/input/InputInstallation.hpp"

#include "engine/loop/Paths.hpp"

namespace zl {

InputInstallation::~InputInstallation() {
  world_.removeSystem(system_.get());
  // Another Input may have been set since, and that one must stay.
  if (world_.service<Input>() == input_.get()) world_.setService<Input>(nullptr);
}

InputSource* InputInstallation::addDeviceSource(std::unique_ptr<InputSource> s) {
  devices_.push_back(std::move(s));
  rewire();
  // The pointer is to the object the unique_ptr owns, so it survives growth of the vector.
  return devices_.back().get();
}

void InputInstallation::addObserver(InputSource* s) {
  // Observers are not owned, so they must outlive their registration.
  observers_.push_back(s);
  rewire();
}

void InputInstallation::rewire() {
  // Devices first, then the script (so it can override what a device did), then the emulator (reads keys).
  for (auto& d : devices_) system_->removeSource(d.get());
  system_->removeSource(script_.get());
  system_->removeSource(emulator_.get());
  for (InputSource* o : observers_) system_->removeSource(o);
  for (auto& d : devices_) system_->addSource(d.get());
  if (script_) system_->addSource(script_.get());
  if (emulator_) system_->addSource(emulator_.get());
  for (InputSource* o : observers_) system_->addSource(o);
}

std::unique_ptr<InputInstallation> installInput(World& world, const InputOptions& options) {
  std::unique_ptr<InputInstallation> in(new InputInstallation(world));
  in->input_ = std::make_unique<Input>();
  // Files load before the World is touched, so a failed load throws with nothing registered.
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
