/*
 * Drives the SDL input backend with hand-built events and reads the outcome through Input. Each
 * step goes through next(), which opens an input frame, hands the events over in order and then
 * lets the backend feed what it gathered into Input. Presses and releases therefore show in the
 * step that brought them, while held keys and the mouse position carry over to later steps of the
 * same test.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/input/SdlInputBackend.hpp"
#include "engine/loop/Log.hpp"

using namespace zl;

namespace {

// The event is zeroed as a whole, so fields that are not set here, such as the modifiers, read as
// zero.
SDL_Event key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

struct SdlInput : ::testing::Test {
  static void SetUpTestSuite() {
    // SDL reads this when its video part starts, so it is set before the first test; the 1
    // replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Log::setQuiet(true);
  }
  Input input;
  SdlInputBackend backend;
  InputFrame frame{0.02, 0.02, 1};
  void next(std::initializer_list<SDL_Event> events) {
    input.beginFrame();
    for (const SDL_Event& e : events) backend.handleEvent(e);
    backend.feed(input, frame);
  }
};

}  // namespace

TEST_F(SdlInput, KeysByPositionWithRepeatsIgnored) {
  next({key(SDL_KEYDOWN, SDL_SCANCODE_W)});
  EXPECT_TRUE(input.getKeyDown(Key::W));
  next({key(SDL_KEYDOWN, SDL_SCANCODE_W, true)});
  EXPECT_FALSE(input.getKeyDown(Key::W));
  EXPECT_TRUE(input.getKey(Key::W));
  // Two keys change within one step, and neither event may hide the other.
  next({key(SDL_KEYUP, SDL_SCANCODE_W), key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT)});
  EXPECT_TRUE(input.getKeyUp(Key::W));
  EXPECT_TRUE(input.getKey(Key::LeftShift));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  next({focus});  // keys held while the window loses focus would otherwise stick
  EXPECT_FALSE(input.getKey(Key::LeftShift));

  struct Case {
    SDL_Scancode sc;
    Key k;
  };
  // SDL numbers the digit row 1 to 9 and then 0, so 0 is checked beside both ends of that run. A
  // scancode without a Key of its own, like keypad 5, gives None.
  for (Case c : {Case{SDL_SCANCODE_A, Key::A}, Case{SDL_SCANCODE_Z, Key::Z}, Case{SDL_SCANCODE_0, Key::Alpha0},
                 Case{SDL_SCANCODE_1, Key::Alpha1}, Case{SDL_SCANCODE_9, Key::Alpha9}, Case{SDL_SCANCODE_F11, Key::F11},
                 Case{SDL_SCANCODE_ESCAPE, Key::Escape}, Case{SDL_SCANCODE_UP, Key::UpArrow},
                 Case{SDL_SCANCODE_KP_5, Key::None}})
    EXPECT_EQ(SdlInputBackend::keyFromScancode(c.sc), c.k) << SDL_GetScancodeName(c.sc);
}

TEST_F(SdlInput, MouseFromBottomLeftButtonsAndWheel) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 100, m.motion.y = 20;
  next({m});
  EXPECT_EQ(input.mousePosition(), Vec2(100, 700));  // 720 high, no window to ask
  m.motion.x = 110, m.motion.y = 30;
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_RIGHT;
  b.button.x = 110, b.button.y = 30;
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.y = 1;
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  // From (100, 700) the pointer goes to (110, 720 - 30 = 690), hence the delta of (10, -10). SDL's
  // right button is number 3 but index 1 in Input, and the flipped wheel turns 1 into -1.
  next({m, b, w});
  EXPECT_EQ(input.mouseDelta(), Vec2(10, -10));
  EXPECT_TRUE(input.getMouseButtonDown(1));
  EXPECT_FLOAT_EQ(input.mouseScrollDelta(), -1.0f);
  input.setPointerLocked(true);  // locked: only the movement counts, the position stays
  m.motion.xrel = 5, m.motion.yrel = 3, m.motion.x = 400, m.motion.y = 400;
  next({m});
  EXPECT_EQ(input.mouseDelta(), Vec2(5, -3));
  EXPECT_EQ(input.mousePosition(), Vec2(110, 690));
}

TEST_F(SdlInput, ControllerSticksTriggersAndButtons) {
  SDL_Event a{};
  a.type = SDL_CONTROLLERAXISMOTION;
  a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  // The lowest 16-bit value must give exactly -1, though the positive side ends at 32767. The
  // trigger's 16384 / 32767 is 0.500015, within the tolerance around 0.5.
  a.caxis.value = -32768;
  SDL_Event t = a;
  t.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  t.caxis.value = 16384;
  SDL_Event s{};
  s.type = SDL_CONTROLLERBUTTONDOWN;
  s.cbutton.button = SDL_CONTROLLER_BUTTON_START;
  next({a, t, s});
  EXPECT_FLOAT_EQ(input.gamepadAxis(GamepadAxis::LeftX), -1.0f);
  EXPECT_NEAR(input.gamepadAxis(GamepadAxis::TriggerRight), 0.5f, 1e-4);
  // The Start button comes through as a key, so code that asks for Escape needs no gamepad case.
  EXPECT_TRUE(input.getKeyDown(Key::Escape));
}
