#pragma once
// The SDL window's devices as an InputSource: keyboard (by physical key position), mouse buttons,
// motion and wheel, and game controllers through SDL's GameController API and its built-in mapping
// database. Window events are queued as they arrive and fed at the start of the next frame, so the
// order of the window's event pump and the InputSystem does not matter. Pointer lock uses SDL's
// relative mouse mode; pointer visibility SDL_ShowCursor.
//
// Hook it to the window: window.addEventListener([b](const SDL_Event& e) { b->handleEvent(e); });
// Controller buttons: Start acts as Escape (pause), Back as T (camera view).
#include <memory>

#include "engine/input/Input.hpp"
#include "engine/input/InputInstallation.hpp"
#include "engine/input/InputSource.hpp"

union SDL_Event;

namespace zl {

class SdlInputBackend : public InputSource {
 public:
  SdlInputBackend();  // initialises SDL's game-controller subsystem and opens attached pads
  ~SdlInputBackend() override;

  void handleEvent(const SDL_Event& e);  // from the window's event pump
  void feed(Input& input, const InputFrame& frame) override;
  void afterFrame(Input& input) override;

  static Key keyFromScancode(int scancode);  // an SDL_Scancode

 private:
  struct Devices;  // SDL's side: the queued events and the open game controllers
  std::unique_ptr<Devices> sdl_;
  int lockedApplied_ = -1, visibleApplied_ = -1;  // -1: not pushed to SDL yet
};

// Adds the SDL devices to an installation (ahead of its script and emulation); hook the result to the window.
inline SdlInputBackend* addSdlInput(InputInstallation& in) {
  return static_cast<SdlInputBackend*>(in.addDeviceSource(std::make_unique<SdlInputBackend>()));
}

}  // namespace zl
