#pragma once
// Input devices as the components see them: named axes in [-1, 1], keys, mouse, wheel, pointer state,
// device tilt and attitude. Backends (SDL window, input scripts, tests) feed it; components only read.
// Registered as a World service: world().service<Input>().
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/math/MathTypes.hpp"

namespace zl {

enum class Key : int {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Escape,
  Space,
  Return,
  Tab,
  Backspace,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  PageUp,
  PageDown,
  Home,
  End,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};
Key keyFromName(const std::string& name);  // "a", "escape", "left shift", "up", "f11" (letter case ignored)
const char* keyName(Key k);

enum class GamepadAxis : int { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

// One named axis as the input settings file defines it.
struct AxisDef {
  std::string name;
  Key negative = Key::None, positive = Key::None, altNegative = Key::None, altPositive = Key::None;
  float sensitivity = 3;  // units per second keys move the value toward their target
  float gravity = 3;      // units per second the value returns to 0 when no key is held
  bool snap = true;       // opposite key pressed: jump through 0
  int gamepadAxis = -1;   // GamepadAxis index, or -1
  bool invertGamepad = false;
  bool gamepadPositiveHalf = false;  // only the positive side counts: one half of a stick as a 0..1 lever
  float deadZone = 0.19f;            // gamepad values below it read 0; the rest is rescaled to reach 1
  int mouseAxis = -1;                // 0 = mouse x, 1 = mouse y, 2 = wheel, or -1
  float mouseSensitivity = 0.1f;     // axis units per pixel (per wheel step); mouse axes are not clamped
};

// Everything the devices and scripts set on the Input service in one frame, so a recorded frame can be fed
// again exactly (replays). Key-axis ramps are kept too: they carry over from earlier frames.
struct InputSnapshot {
  std::vector<int> keysHeld;  // Key values
  int mouseHeld = 0;          // bit b: mouse button b
  Vec2 mousePosition{0, 0}, mouseDelta{0, 0};
  float scroll = 0;
  std::array<float, 6> gamepad{};
  Vec3 acceleration{0, 0, -1};
  Quat attitude{1, 0, 0, 0};
  bool gyroEnabled = false;
  Vec2 screen{1280, 720};
  std::map<std::string, float> overrides;
  std::vector<float> axisKeyValues;  // one per defined axis, in definition order
  bool operator==(const InputSnapshot&) const = default;
};

class Input {
 public:
  static constexpr int kMouseButtons = 3;  // 0 left, 1 right, 2 middle

  // ---- read by components
  float getAxis(const std::string& name) const;  // [-1, 1] (mouse axes unclamped); 0 for an unknown axis
  bool hasAxis(const std::string& name) const;
  // For a reader that asks for the same axes every frame: a defined axis's place (-1 for a name that is
  // none; places never change), and the value by that place, exactly what getAxis(name) gives.
  int axisIndex(const std::string& name) const;
  float getAxis(int index) const;
  bool getKey(Key k) const;      // held
  bool getKeyDown(Key k) const;  // went down this frame
  bool getKeyUp(Key k) const;
  bool getMouseButton(int b) const;
  bool getMouseButtonDown(int b) const;
  bool getMouseButtonUp(int b) const;
  Vec2 mousePosition() const { return mousePos_; }    // pixels, origin at the window's bottom left
  Vec2 mouseDelta() const { return mouseDelta_; }     // pixels moved this frame
  float mouseScrollDelta() const { return scroll_; }  // wheel steps this frame, + away from the user
  Vec3 acceleration() const { return accel_; }        // device acceleration in g (desktop: emulated)
  Quat gyroAttitude() const { return attitude_; }     // device attitude (desktop: emulated)
  bool gyroEnabled = false;  // a gyroscope is there and on (desktop: mobile emulation or a scripted attitude)
  bool pointerLocked() const { return pointerLocked_; }
  void setPointerLocked(bool on) { pointerLocked_ = on; }
  bool pointerVisible() const { return pointerVisible_; }
  void setPointerVisible(bool on) { pointerVisible_ = on; }
  bool pointerOverUi() const { return pointerOverUi_; }  // the pointer is on a widget: flight ignores it
  Vec2 screenSize() const { return screen_; }

  // ---- axis definitions
  void defineAxis(const AxisDef& def);
  void loadAxes(const std::string& jsonPath);  // assets/input/*.json; throws std::runtime_error with the path
  const std::vector<AxisDef>& axes() const { return defs_; }

  // ---- fed by backends, input scripts and tests
  void beginFrame();  // clears went-down/up, deltas and wheel of the last frame
  void setKey(Key k, bool down);
  void setMouseButton(int b, bool down);
  void setMousePosition(Vec2 p);  // also adds to this frame's delta
  void addMouseDelta(Vec2 d);
  void addScroll(float steps);
  void setGamepadAxis(GamepadAxis a, float value);  // raw [-1, 1] (triggers [0, 1])
  void setAcceleration(Vec3 a) {
    if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) accel_ = a;
  }
  void setGyroAttitude(Quat q) { attitude_ = q; }
  void setPointerOverUi(bool over) { pointerOverUi_ = over; }
  void setScreenSize(Vec2 s) { screen_ = s; }
  void overrideAxis(const std::string& name, float value);  // scripts: hold an axis at a value, clamped to
                                                            // [-1, 1] (not finite: 0)
  void clearAxisOverride(const std::string& name);
  void update(double dt);  // ramps key axes by sensitivity and gravity; call once per frame

  // ---- replays
  InputSnapshot snapshot() const;
  // The devices are those of `s` bit for bit (the key-axis ramps aside): a recorder that finds them
  // unchanged need not take a new snapshot.
  bool devicesMatch(const InputSnapshot& s) const;
  // Sets the snapshot's devices as this frame's (keys and buttons that change report their edges).
  // With `withRamps`, the key-axis ramps are set too (the start of a replay).
  void restore(const InputSnapshot& s, bool withRamps = false);

  // ---- added for backends and tools
  float gamepadAxis(GamepadAxis a) const { return pad_[static_cast<int>(a)]; }  // raw, as last set
  void releaseAll();  // every key and button up (focus lost); went-up reported once
  void setMousePositionNoDelta(Vec2 p) {
    mousePos_ = p;
    havePos_ = true;
  }  // locked pointer, warps

 private:
  struct AxisState {
    float keyValue = 0;
  };
  float axisValue(size_t index) const;  // from the devices, overrides aside
  std::vector<AxisDef> defs_;
  std::map<std::string, size_t> index_;
  std::vector<AxisState> state_;
  std::map<std::string, float> overrides_;
  std::array<bool, static_cast<int>(Key::Count)> held_{}, down_{}, up_{};
  std::array<bool, kMouseButtons> mHeld_{}, mDown_{}, mUp_{};
  std::array<float, static_cast<int>(GamepadAxis::Count)> pad_{};
  Vec2 mousePos_{0, 0}, mouseDelta_{0, 0}, screen_{1280, 720};
  float scroll_ = 0;
  Vec3 accel_{0, 0, -1};
  Quat attitude_{1, 0, 0, 0};
  bool pointerLocked_ = false, pointerVisible_ = true, pointerOverUi_ = false;
  bool havePos_ = false;  // the first position sets the pointer without a jump in the delta
};

GamepadAxis gamepadAxisFromName(const std::string& name);  // "leftx", "lefty", "rightx", "righty",
                                                           // "lefttrigger", "righttrigger"; Count if unknown
const char* gamepadAxisName(GamepadAxis a);

}  // namespace zl
