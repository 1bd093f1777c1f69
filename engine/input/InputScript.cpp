/*
 * Turns JSON into a checked list of input events, or throws InputScriptError at the first thing
 * wrong. load parses the file and passes the tree to fromJson, which finds the list and runs
 * parseEvent on its elements in order. parseEvent works inward: known field names, the due time,
 * the one kind, that kind's values, and last that no field of another kind is there. The where
 * string grows on the way (file, event index, field) so a message points at the spot, and
 * briefJson keeps quoted JSON short.
 */
#include "engine/input/InputScript.hpp"

#include <cmath>
#include <fstream>
#include <set>

#include "engine/math/Rotation.hpp"

namespace zl {

namespace {

using nlohmann::json;

// Every level writes at least one character, so the recursion stops within `limit` levels.
void briefInto(const json& v, std::string& out, size_t limit) {
  if (out.size() >= limit) return;
  if (!v.is_array() && !v.is_object()) {
    // out is shorter than limit here, so the subtraction cannot wrap. The cut may leave one
    // character more than limit, which briefJson trims. The replace handler keeps a string with
    // broken UTF-8 from throwing while an error message is being built.
    out += v.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, limit - out.size() + 1);
    return;
  }
  out += v.is_object() ? '{' : '[';
  bool first = true;
  // Stops once out is full, so a list of a million elements costs no more than its first few.
  for (auto it = v.begin(); it != v.end() && out.size() < limit; ++it) {
    if (!first) out += ", ";
    first = false;
    if (v.is_object()) out += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace) + ": ";
    briefInto(*it, out, limit);
  }
  if (out.size() < limit) out += v.is_object() ? '}' : ']';
}

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw InputScriptError(where + ": " + what);
}

// Checked after the narrowing to float: 1e39 is valid JSON but beyond a float's range, so it ends
// up infinite and is refused.
float number(const json& e, const char* f, const std::string& where) {
  if (!e.contains(f)) fail(where, std::string("needs \"") + f + "\"");
  if (!e[f].is_number()) fail(where + ": field '" + f + "'", "expected a number, got " + briefJson(e[f]));
  float v = e[f].get<float>();
  if (!std::isfinite(v)) fail(where + ": field '" + f + "'", "expected a finite number");
  return v;
}

// Takes a list of a or b numbers; callers that allow one length pass it twice. They can then index
// the result up to that length without checking again.
std::vector<float> numbers(const json& v, const std::string& where, size_t a, size_t b) {
  if (!v.is_array() || (v.size() != a && v.size() != b))
    fail(where, "expected an array of " + std::to_string(a) + (a != b ? " or " + std::to_string(b) : "") +
                    " numbers, got " + briefJson(v));
  std::vector<float> out;
  for (auto& x : v) {
    if (!x.is_number()) fail(where, "expected numbers, got " + briefJson(v));
    out.push_back(x.get<float>());
    if (!std::isfinite(out.back())) fail(where, "expected finite numbers (as floats), got " + briefJson(v));
  }
  return out;
}

InputScriptEvent parseEvent(const json& e, const std::string& where) {
  if (!e.is_object()) fail(where, "an event must be a JSON object");
  static const std::set<std::string> known = {
      "t", "frame", "axis",   "value", "duration", "release", "key",  "hold",     "down",   "pointer",
      "x", "y",     "button", "mouse", "scroll",   "gamepad", "tilt", "attitude", "comment"};
  for (auto& [k, v] : e.items())
    if (!known.count(k)) fail(where, "unknown field '" + k + "'");

  InputScriptEvent ev;
  // The two tests are equal both when neither field is given and when both are, so one comparison
  // refuses both cases.
  if (e.contains("t") == e.contains("frame")) fail(where, "give exactly one of \"t\" (seconds) or \"frame\"");
  if (e.contains("t")) {
    float t = number(e, "t", where);
    if (t < 0) fail(where + ": field 't'", "must not be negative");
    ev.t = t;
  } else {
    // The JSON parser stores a whole number without a sign as unsigned, so -1 and 1.0 fail the
    // first test; 0 fails the second because frames count from 1.
    if (!e["frame"].is_number_unsigned() || e["frame"].get<uint64_t>() == 0)
      fail(where + ": field 'frame'", "expected a frame number from 1");
    ev.frame = e["frame"].get<uint64_t>();
  }

  const char* kinds[] = {"axis", "key", "pointer", "mouse", "scroll", "gamepad", "tilt", "attitude"};
  int count = 0;
  // Counting before reading means the if chain below can rely on exactly one match, and its last
  // else can only be attitude.
  for (const char* k : kinds) count += e.contains(k) ? 1 : 0;
  if (count != 1)
    fail(where,
         "needs exactly one of \"axis\", \"key\", \"pointer\", \"mouse\", \"scroll\", \"gamepad\", \"tilt\", "
         "\"attitude\"");

  // The caller has made sure f exists: e is const, and operator[] on a const json must not be
  // given a missing key.
  auto text = [&](const char* f) {
    if (!e[f].is_string()) fail(where + ": field '" + f + "'", "expected text, got " + briefJson(e[f]));
    return e[f].get<std::string>();
  };
  auto positiveSeconds = [&](const char* f) {
    double s = number(e, f, where);
    if (s <= 0) fail(where + ": field '" + std::string(f) + "'", "must be more than 0 seconds");
    return s;
  };

  if (e.contains("axis")) {
    ev.axis = text("axis");
    // Only a literal true releases; "release": false is refused rather than read as holding the
    // axis.
    if (e.contains("release")) {
      if (!e["release"].is_boolean() || !e["release"].get<bool>()) fail(where + ": field 'release'", "expected true");
      if (e.contains("value")) fail(where, "an axis release takes no \"value\"");
      ev.kind = InputScriptEvent::Kind::AxisRelease;
    } else {
      ev.kind = InputScriptEvent::Kind::Axis;
      ev.value = number(e, "value", where);
      if (e.contains("duration")) ev.duration = positiveSeconds("duration");
    }
  } else if (e.contains("key")) {
    ev.kind = InputScriptEvent::Kind::Key;
    std::string name = text("key");
    ev.key = keyFromName(name);
    if (ev.key == Key::None) fail(where + ": field 'key'", "unknown key '" + name + "'");
    if (e.contains("hold") && e.contains("down")) fail(where, "give \"hold\" or \"down\", not both");
    if (e.contains("hold")) {
      ev.keyMode = InputScriptEvent::KeyMode::Hold;
      ev.duration = positiveSeconds("hold");
    } else if (e.contains("down")) {
      if (!e["down"].is_boolean()) fail(where + ": field 'down'", "expected true or false");
      ev.keyMode = e["down"].get<bool>() ? InputScriptEvent::KeyMode::Down : InputScriptEvent::KeyMode::Up;
    }
  } else if (e.contains("pointer")) {
    ev.kind = InputScriptEvent::Kind::Pointer;
    std::string mode = text("pointer");
    if (mode == "move")
      ev.pointer = InputScriptEvent::PointerMode::Move;
    else if (mode == "down")
      ev.pointer = InputScriptEvent::PointerMode::Down;
    else if (mode == "up")
      ev.pointer = InputScriptEvent::PointerMode::Up;
    else
      fail(where + ": field 'pointer'", "expected \"move\", \"down\" or \"up\", got \"" + mode + "\"");
    // Press and release need a position as well, since the player moves the pointer before it
    // touches the button.
    ev.vec2 = Vec2(number(e, "x", where), number(e, "y", where));
    if (e.contains("button")) {
      if (!e["button"].is_number_integer() || e["button"].get<int>() < 0 ||
          e["button"].get<int>() >= Input::kMouseButtons)
        fail(where + ": field 'button'", "expected 0 (left), 1 (right) or 2 (middle)");
      ev.button = e["button"].get<int>();
    }
  } else if (e.contains("mouse")) {
    ev.kind = InputScriptEvent::Kind::Mouse;
    auto v = numbers(e["mouse"], where + ": field 'mouse'", 2, 2);
    ev.vec2 = Vec2(v[0], v[1]);
  } else if (e.contains("scroll")) {
    ev.kind = InputScriptEvent::Kind::Scroll;
    ev.value = number(e, "scroll", where);
  } else if (e.contains("gamepad")) {
    ev.kind = InputScriptEvent::Kind::Gamepad;
    std::string name = text("gamepad");
    ev.padAxis = gamepadAxisFromName(name);
    if (ev.padAxis == GamepadAxis::Count) fail(where + ": field 'gamepad'", "unknown gamepad axis '" + name + "'");
    ev.value = number(e, "value", where);
  } else if (e.contains("tilt")) {
    ev.kind = InputScriptEvent::Kind::Tilt;
    auto v = numbers(e["tilt"], where + ": field 'tilt'", 3, 3);
    ev.tilt = Vec3(v[0], v[1], v[2]);
  } else {
    ev.kind = InputScriptEvent::Kind::Attitude;
    // The length picks the meaning: three numbers are Euler angles, four are a quaternion with w
    // first, scaled to length 1. [2, 0, 0, 0] has length 2 and becomes [1, 0, 0, 0].
    auto v = numbers(e["attitude"], where + ": field 'attitude'", 3, 4);
    if (v.size() == 3) {
      ev.attitude = quatFromEuler(Vec3(v[0], v[1], v[2]));
    } else {
      Quat q(v[0], v[1], v[2], v[3]);
      float len = glm::length(q);
      if (!(len > 1e-6f)) fail(where + ": field 'attitude'", "a quaternion must not be zero");
      ev.attitude = q / len;
    }
  }
  // Fields that belong to another kind of event are mistakes, not extras to ignore.
  auto only = [&](std::initializer_list<const char*> allowed) {
    // The first check let through fields known to some kind. {"scroll": 1, "x": 5} passes it and
    // is caught here, as x belongs to pointer.
    std::set<std::string> ok = {"t", "frame", "comment"};
    for (const char* a : allowed) ok.insert(a);
    for (auto& [k, v] : e.items())
      if (!ok.count(k)) fail(where, "field '" + k + "' does not belong to this kind of event");
  };
  switch (ev.kind) {
    case InputScriptEvent::Kind::Axis:
      only({"axis", "value", "duration"});
      break;
    case InputScriptEvent::Kind::AxisRelease:
      only({"axis", "release"});
      break;
    case InputScriptEvent::Kind::Key:
      only({"key", "hold", "down"});
      break;
    case InputScriptEvent::Kind::Pointer:
      only({"pointer", "x", "y", "button"});
      break;
    case InputScriptEvent::Kind::Mouse:
      only({"mouse"});
      break;
    case InputScriptEvent::Kind::Scroll:
      only({"scroll"});
      break;
    case InputScriptEvent::Kind::Gamepad:
      only({"gamepad", "value"});
      break;
    case InputScriptEvent::Kind::Tilt:
      only({"tilt"});
      break;
    case InputScriptEvent::Kind::Attitude:
      only({"attitude"});
      break;
  }
  return ev;
}

}  // namespace

std::string briefJson(const json& v) {
  // Asking for one character more than is shown tells a full value from a cut one: 40 characters
  // come back whole, 41 come back as the first 40 and "...".
  constexpr size_t kLimit = 40;
  std::string out;
  briefInto(v, out, kLimit + 1);
  return out.size() > kLimit ? out.substr(0, kLimit) + "..." : out;
}

InputScript InputScript::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw InputScriptError(path + ": cannot open the input script");
  json j;
  try {
    j = json::parse(in);
  } catch (const std::exception& e) {
    // The parser's exception is turned into InputScriptError, so a caller has one type to catch
    // for an unreadable file, bad JSON or a bad event.
    throw InputScriptError(path + ": not valid JSON: " + e.what());
  }
  return fromJson(j, path);
}

InputScript InputScript::fromJson(const json& j, const std::string& source) {
  const json* list = &j;
  if (j.is_object()) {
    for (auto& [k, v] : j.items())
      if (k != "events" && k != "comment") fail(source, "unknown key '" + k + "'");
    if (!j.contains("events")) fail(source, "expected {\"events\": [ ... ]}");
    list = &j["events"];
  }
  if (!list->is_array()) fail(source, "expected {\"events\": [ ... ]} or an array of events");
  InputScript s;
  s.source_ = source;
  // Events are numbered from 0 in messages. An empty list is accepted and gives a script without
  // events.
  size_t i = 0;
  for (auto& e : *list) {
    s.events_.push_back(parseEvent(e, source + ": event " + std::to_string(i)));
    ++i;
  }
  return s;
}

}  // namespace zl
