#pragma once
// A timed list of input events, read from JSON, that drives a run without hands on the devices
// (headless tests and scenarios, and window runs alike). An InputScriptPlayer applies it.
//
// File format:
//   { "comment": "...", "events": [ EVENT, ... ] }   (a bare array of events is accepted too)
// Every EVENT is due at "t" (seconds of world time: the event applies in the first frame whose time,
// as components read it, reaches t) or at "frame" (frame number, the first frame is 1); plus one of:
//   {"axis": "Horizontal", "value": 0.6}              hold the axis at the value (devices ignored)
//   {"axis": "Horizontal", "value": 0.6, "duration": 2}  ... and let it go after 2 s
//   {"axis": "Horizontal", "release": true}           hand the axis back to the devices
//   {"key": "y"}                                      a tap: down in this frame, up in the next
//   {"key": "w", "hold": 0.5}                         held for 0.5 s
//   {"key": "w", "down": true}  / "down": false       press or release explicitly
//   {"pointer": "move" | "down" | "up", "x": 640, "y": 360, "button": 0}
//                                                     pointer at a window position in pixels, origin at
//                                                     the bottom left (as Input::mousePosition); button
//                                                     0 left (default), 1 right, 2 middle
//   {"mouse": [dx, dy]}                               mouse movement in pixels this frame (+y up)
//   {"scroll": 1}                                     wheel steps this frame, + away from the user
//   {"gamepad": "leftx", "value": 0.5}                raw gamepad axis (leftx lefty rightx righty
//                                                     lefttrigger righttrigger)
//   {"tilt": [x, y, z]}                               device acceleration in g (flat, face up: [0, 0, -1])
//   {"attitude": [x, y, z]}                           gyroscope attitude as Euler degrees (z, x, y order),
//   {"attitude": [w, x, y, z]}                        or as a quaternion
// Events due in the same frame apply in file order.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.hpp"

namespace zl {

struct InputScriptEvent {
  enum class Kind { Axis, AxisRelease, Key, Pointer, Mouse, Scroll, Gamepad, Tilt, Attitude };
  enum class KeyMode { Tap, Hold, Down, Up };
  enum class PointerMode { Move, Down, Up };

  std::optional<double> t;        // due time, or
  std::optional<uint64_t> frame;  // due frame
  Kind kind = Kind::Axis;
  std::string axis;
  float value = 0;
  std::optional<double> duration;  // axis: seconds held, key: seconds held (Hold)
  Key key = Key::None;
  KeyMode keyMode = KeyMode::Tap;
  PointerMode pointer = PointerMode::Move;
  int button = 0;
  Vec2 vec2{0, 0};  // pointer position or mouse movement
  GamepadAxis padAxis = GamepadAxis::LeftX;
  Vec3 tilt{0, 0, -1};
  Quat attitude{1, 0, 0, 0};
};

// A script that cannot be read; the message names the file and the event.
class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value's start for a message, at most about 40 characters: a whole value written out could be
// huge, or so deeply nested that writing it would overflow the stack.
std::string briefJson(const nlohmann::json& v);

class InputScript {
 public:
  static InputScript load(const std::string& path);
  static InputScript fromJson(const nlohmann::json& j, const std::string& source = "<memory>");

  const std::vector<InputScriptEvent>& events() const { return events_; }
  const std::string& source() const { return source_; }

 private:
  std::vector<InputScriptEvent> events_;
  std::string source_;
};

}  // namespace zl
