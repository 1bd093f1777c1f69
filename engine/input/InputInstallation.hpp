#pragma once
// What a run needs for input, in one call: the Input service, the axes file, the InputSystem, and the
// input script and mobile emulation asked for. Window runs add the SDL devices (addSdlInput).
#include <memory>
#include <string>
#include <vector>

#include "engine/input/DeviceEmulator.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScriptPlayer.hpp"
#include "engine/input/InputSource.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/scene/World.hpp"

namespace zl {

struct InputOptions {
  std::string axesPath;          // "" = <assets>/input/axes.json
  std::string scriptPath;        // "" = no input script
  bool mobileEmulation = false;  // device tilt and gyroscope from keys (see DeviceEmulator)
};

// Everything installInput puts into a World. Destroy it before the World (it takes itself out again).
class InputInstallation {
 public:
  ~InputInstallation();
  InputInstallation(const InputInstallation&) = delete;
  InputInstallation& operator=(const InputInstallation&) = delete;

  Input& input() { return *input_; }
  InputSystem& system() { return *system_; }
  InputScriptPlayer* script() { return script_.get(); }   // null without a script
  DeviceEmulator* emulator() { return emulator_.get(); }  // null without mobile emulation
  // Adds a device source (the SDL backend) ahead of the script and the emulator, and keeps it.
  InputSource* addDeviceSource(std::unique_ptr<InputSource> s);
  // A source that watches what every other source set (a replay recorder): fed last. Not owned.
  void addObserver(InputSource* s);

 private:
  friend std::unique_ptr<InputInstallation> installInput(World&, const InputOptions&);
  explicit InputInstallation(World& w) : world_(w) {}
  void rewire();
  World& world_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<InputSystem> system_;
  std::vector<std::unique_ptr<InputSource>> devices_;
  std::unique_ptr<InputScriptPlayer> script_;
  std::unique_ptr<DeviceEmulator> emulator_;
  std::vector<InputSource*> observers_;
};

// Creates the Input service (registered as world.service<Input>()), loads the axes, and adds the
// InputSystem with the script and emulation asked for. Throws std::runtime_error (file named) when
// the axes or the script cannot be read.
std::unique_ptr<InputInstallation> installInput(World& world, const InputOptions& options = {});

}  // namespace zl
