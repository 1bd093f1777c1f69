/*
 * Turns SDL events into calls on Input. handleEvent copies the wanted events into a queue, feed
 * plays them back in arrival order through Devices::apply, and afterFrame works the other way,
 * pushing the pointer lock and visibility held by Input out to SDL. Open controllers are kept in
 * Devices by instance id, from the constructor or an added event until removal or destruction. All
 * pads write to the same axes and keys of Input.
 */
#include "engine/input/SdlInputBackend.hpp"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/loop/Log.hpp"

namespace zl {

struct SdlInputBackend::Devices {
  std::vector<SDL_Event> queue;
  // Owns the open handles; each is closed on removal or in the destructor. The key is the instance
  // id, which stays with a device while it is plugged in, whereas a device index can shift as
  // others come and go.
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  // Lets the destructor undo the subsystem start only if it succeeded, since SDL counts starts
  // against quits.
  bool controllerInit = false;

  void openController(int deviceIndex);
  void apply(Input& input, const SDL_Event& e);
  Vec2 toPixels(uint32_t windowId, int x, int y, Input& input);
};

SdlInputBackend::SdlInputBackend() : sdl_(std::make_unique<Devices>()) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    sdl_->controllerInit = true;
    // Opens the pads already plugged in. SDL can also report these with an added event;
    // openController turns the second attempt away by instance id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) sdl_->openController(i);
  } else {
    // Not fatal: keyboard and mouse events still get through without controllers.
    Log::warning(std::string("Input: no game controller support: ") + SDL_GetError());
  }
}

SdlInputBackend::~SdlInputBackend() {
  // Handles must be closed while the subsystem that owns them is still running.
  for (auto& [id, pad] : sdl_->pads) SDL_GameControllerClose(pad);
  if (sdl_->controllerInit) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInputBackend::Devices::openController(int deviceIndex) {
  // Joysticks for which SDL has no controller mapping are passed over.
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (pads.count(id)) return;
  if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) {
    pads[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    Log::info(std::string("Input: game controller '") + (name ? name : "?") + "' connected");
  }
}

void SdlInputBackend::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_WINDOWEVENT:
      // Stored by value, as the caller's event need not outlive this call. Nothing reaches Input
      // until feed.
      sdl_->queue.push_back(e);
      break;
    default:
      break;
  }
}

void SdlInputBackend::feed(Input& input, const InputFrame&) {
  for (const SDL_Event& e : sdl_->queue) sdl_->apply(input, e);
  sdl_->queue.clear();
}

// Also tells Input the current screen size, so position and size agree. With a window of 800x600
// points and a drawable of 1600x1200 pixels, the point (100, 50) becomes (100 * 2, 1200 - 50 * 2)
// = (200, 1100).
Vec2 SdlInputBackend::Devices::toPixels(uint32_t windowId, int x, int y, Input& input) {
  // Event coordinates are window points from the top left; Input wants pixels from the bottom left.
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  // The window may be gone by the time its queued event is fed; then points are taken as pixels
  // and flipped with the last known height.
  if (!w) return Vec2(float(x), input.screenSize().y - float(y));
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  // With no usable drawable size, points count as pixels and both scales come out as 1.
  if (dw <= 0 || dh <= 0) dw = ww, dh = wh;
  float sx = ww > 0 ? float(dw) / float(ww) : 1.0f, sy = wh > 0 ? float(dh) / float(wh) : 1.0f;
  input.setScreenSize(Vec2(float(dw), float(dh)));
  return Vec2(float(x) * sx, float(dh) - float(y) * sy);
}

void SdlInputBackend::Devices::apply(Input& input, const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;  // held keys repeat; only the first press goes down
      input.setKey(keyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Input numbers the buttons 0 left, 1 right, 2 middle; SDL's own order differs. Other
      // buttons give -1 and are dropped.
      int b = e.button.button == SDL_BUTTON_LEFT     ? 0
              : e.button.button == SDL_BUTTON_RIGHT  ? 1
              : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                     : -1;
      if (b < 0) break;
      // The position goes in before the button, so a press is seen where it happened even if no
      // motion event came first. In relative mode the pointer has no meaningful position to set.
      if (!SDL_GetRelativeMouseMode())
        input.setMousePosition(toPixels(e.button.windowID, e.button.x, e.button.y, input));
      input.setMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_MOUSEMOTION:
      // Input's own flag counts too, because a lock asked for during a frame reaches SDL only in
      // afterFrame, and SDL may refuse it; motion is still taken as movement then.
      if (SDL_GetRelativeMouseMode() || input.pointerLocked()) {
        // A locked pointer stays put; only its movement counts (+y up, like the position).
        input.addMouseDelta(Vec2(float(e.motion.xrel), -float(e.motion.yrel)));
      } else {
        input.setMousePosition(toPixels(e.motion.windowID, e.motion.x, e.motion.y, input));
      }
      break;
    case SDL_MOUSEWHEEL: {
      float y = e.wheel.y;
      // SDL marks a reversed scroll direction instead of correcting the value, so the sign is
      // turned back here.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      input.addScroll(y);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // In an added event `which` is a device index; in a removed event it is the instance id,
      // hence the direct lookup in pads below.
      openController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads.find(e.cdevice.which);
      if (it == pads.end()) break;
      SDL_GameControllerClose(it->second);
      pads.erase(it);
      // A pad pulled out mid-turn must not leave its last stick position behind.
      if (pads.empty())
        for (int a = 0; a < static_cast<int>(GamepadAxis::Count); ++a) input.setGamepadAxis(GamepadAxis(a), 0);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      GamepadAxis a;
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
          a = GamepadAxis::LeftX;
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          a = GamepadAxis::LeftY;
          break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
          a = GamepadAxis::RightX;
          break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
          a = GamepadAxis::RightY;
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          a = GamepadAxis::TriggerLeft;
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
          a = GamepadAxis::TriggerRight;
          break;
        default:
          // Leaves apply altogether: `a` has no value for an axis that Input doesn't know.
          return;
      }
      // SDL's range is -32768 to 32767, so full negative gives about -1.00003 and is clamped to
      // -1.
      input.setGamepadAxis(a, std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f));
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) input.setKey(Key::Escape, down);
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) input.setKey(Key::T, down);
      break;
    }
    case SDL_WINDOWEVENT:
      // Releases that happen while another window has the focus may not arrive here, and the keys
      // would stay down.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.releaseAll();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_SHOWN)
        if (SDL_Window* w = SDL_GetWindowFromID(e.window.windowID)) {
          int dw = 0, dh = 0;
          SDL_GL_GetDrawableSize(w, &dw, &dh);
          // A size of zero is ignored, keeping the last usable one.
          if (dw > 0 && dh > 0) input.setScreenSize(Vec2(float(dw), float(dh)));
        }
      break;
    default:
      break;
  }
}

void SdlInputBackend::afterFrame(Input& input) {
  // Compared as ints because the applied value starts at -1, which matches neither 0 nor 1, so the
  // first frame pushes the state to SDL whatever it is.
  int locked = input.pointerLocked() ? 1 : 0;
  if (locked != lockedApplied_) {
    if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0 && locked)
      Log::warning(std::string("Input: cannot lock the pointer: ") + SDL_GetError());
    // Recorded even when SDL refused, so the call and its warning aren't repeated every frame; the
    // next try comes after Input's lock state changes.
    lockedApplied_ = locked;
  }
  int visible = input.pointerVisible() ? 1 : 0;
  if (visible != visibleApplied_) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    visibleApplied_ = visible;
  }
}

// The three ranges rely on Key listing its letters, digits 1 to 9 and F1 to F12 in unbroken runs,
// as SDL does: SDL_SCANCODE_C is A + 2 and becomes Key::A + 2. Reordering Key would break this
// silently.
Key SdlInputBackend::keyFromScancode(int scancode) {
  auto sc = static_cast<SDL_Scancode>(scancode);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    // SDL places 0 after 9, so it falls outside the digit range above.
    case SDL_SCANCODE_0:
      return Key::Alpha0;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Return;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return Key::RightControl;
    case SDL_SCANCODE_LALT:
      return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
      return Key::RightAlt;
    case SDL_SCANCODE_UP:
      return Key::UpArrow;
    case SDL_SCANCODE_DOWN:
      return Key::DownArrow;
    case SDL_SCANCODE_LEFT:
      return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT:
      return Key::RightArrow;
    case SDL_SCANCODE_PAGEUP:
      return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return Key::PageDown;
    case SDL_SCANCODE_HOME:
      return Key::Home;
    case SDL_SCANCODE_END:
      return Key::End;
    default:
      return Key::None;
  }
}

}  // namespace zl
