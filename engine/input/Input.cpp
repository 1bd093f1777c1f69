/*
 * Keeps the state of keys, mouse, gamepad and tilt, and turns it into named axis values according
 * to definitions set in code or read from JSON. A frame runs in order: beginFrame() clears what
 * belonged to the last one, the setters record device changes, update() moves the key ramps, and
 * then the getters are read. Definitions and ramps sit in parallel vectors, with a map from name
 * to position. An override by name takes precedence over what the devices give. Snapshots copy
 * this state out, compare it and put it back for replays.
 */
#include "engine/input/Input.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/input/InputScript.hpp"
#include "engine/loop/Log.hpp"

namespace zl {

namespace {

struct KeyNameEntry {
  Key key;
  const char* name;  // canonical, as keyName() returns it
};

// A key missing from this table reads as "none" in keyName() and has no canonical name to be found
// by.
constexpr KeyNameEntry kKeyNames[] = {
    {Key::A, "a"},
    {Key::B, "b"},
    {Key::C, "c"},
    {Key::D, "d"},
    {Key::E, "e"},
    {Key::F, "f"},
    {Key::G, "g"},
    {Key::H, "h"},
    {Key::I, "i"},
    {Key::J, "j"},
    {Key::K, "k"},
    {Key::L, "l"},
    {Key::M, "m"},
    {Key::N, "n"},
    {Key::O, "o"},
    {Key::P, "p"},
    {Key::Q, "q"},
    {Key::R, "r"},
    {Key::S, "s"},
    {Key::T, "t"},
    {Key::U, "u"},
    {Key::V, "v"},
    {Key::W, "w"},
    {Key::X, "x"},
    {Key::Y, "y"},
    {Key::Z, "z"},
    {Key::Alpha0, "0"},
    {Key::Alpha1, "1"},
    {Key::Alpha2, "2"},
    {Key::Alpha3, "3"},
    {Key::Alpha4, "4"},
    {Key::Alpha5, "5"},
    {Key::Alpha6, "6"},
    {Key::Alpha7, "7"},
    {Key::Alpha8, "8"},
    {Key::Alpha9, "9"},
    {Key::Escape, "escape"},
    {Key::Space, "space"},
    {Key::Return, "return"},
    {Key::Tab, "tab"},
    {Key::Backspace, "backspace"},
    {Key::LeftShift, "left shift"},
    {Key::RightShift, "right shift"},
    {Key::LeftControl, "left ctrl"},
    {Key::RightControl, "right ctrl"},
    {Key::LeftAlt, "left alt"},
    {Key::RightAlt, "right alt"},
    {Key::UpArrow, "up"},
    {Key::DownArrow, "down"},
    {Key::LeftArrow, "left"},
    {Key::RightArrow, "right"},
    {Key::PageUp, "page up"},
    {Key::PageDown, "page down"},
    {Key::Home, "home"},
    {Key::End, "end"},
    {Key::F1, "f1"},
    {Key::F2, "f2"},
    {Key::F3, "f3"},
    {Key::F4, "f4"},
    {Key::F5, "f5"},
    {Key::F6, "f6"},
    {Key::F7, "f7"},
    {Key::F8, "f8"},
    {Key::F9, "f9"},
    {Key::F10, "f10"},
    {Key::F11, "f11"},
    {Key::F12, "f12"},
};

// Extra spellings accepted on input only; keyName() does not return them.
constexpr KeyNameEntry kKeyAliases[] = {
    {Key::Escape, "esc"},
    {Key::Return, "enter"},
    {Key::LeftControl, "left control"},
    {Key::RightControl, "right control"},
    {Key::UpArrow, "up arrow"},
    {Key::DownArrow, "down arrow"},
    {Key::LeftArrow, "left arrow"},
    {Key::RightArrow, "right arrow"},
    {Key::Alpha0, "alpha0"},
    {Key::Alpha1, "alpha1"},
    {Key::Alpha2, "alpha2"},
    {Key::Alpha3, "alpha3"},
    {Key::Alpha4, "alpha4"},
    {Key::Alpha5, "alpha5"},
    {Key::Alpha6, "alpha6"},
    {Key::Alpha7, "alpha7"},
    {Key::Alpha8, "alpha8"},
    {Key::Alpha9, "alpha9"},
};

// "Left Shift", "left_shift" and "leftshift" all name the same key.
std::string normalise(const std::string& s) {
  std::string out;
  // The cast to unsigned char matters: std::tolower is undefined for negative char values, which
  // bytes outside ASCII can be.
  for (char c : s)
    if (c != ' ' && c != '_' && c != '-') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// Indexed by GamepadAxis, so the order must follow the enum, and the names must already be in the
// form normalise() gives.
constexpr const char* kPadNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

// Lands exactly on the target instead of overshooting: from 0 toward 1 with step 0.25 gives 0.25,
// while from 0.9 it gives 1.
float moveTowards(float v, float target, float step) {
  if (std::fabs(target - v) <= step) return target;
  return v + (target > v ? step : -step);
}

// Gives the slot in the per-key arrays, or -1 for None, Count and values outside the enum. Callers
// must test for -1 before indexing.
int keyIndex(Key k) {
  int i = static_cast<int>(k);
  return (i <= 0 || i >= static_cast<int>(Key::Count)) ? -1 : i;
}

}  // namespace

// Both sides of the comparison are normalised, so table entries may keep their spaces. "Page-Up"
// becomes "pageup" and matches "page up"; "Esc" matches no canonical name and is found among the
// aliases.
Key keyFromName(const std::string& name) {
  std::string n = normalise(name);
  if (n.empty()) return Key::None;
  for (auto& e : kKeyNames)
    if (normalise(e.name) == n) return e.key;
  for (auto& e : kKeyAliases)
    if (normalise(e.name) == n) return e.key;
  return Key::None;
}

const char* keyName(Key k) {
  for (auto& e : kKeyNames)
    if (e.key == k) return e.name;
  return "none";
}

// Count doubles as the "not found" result, so callers must check for it before using the value as
// an index.
GamepadAxis gamepadAxisFromName(const std::string& name) {
  std::string n = normalise(name);
  for (int i = 0; i < static_cast<int>(GamepadAxis::Count); ++i)
    if (n == kPadNames[i]) return static_cast<GamepadAxis>(i);
  return GamepadAxis::Count;
}

const char* gamepadAxisName(GamepadAxis a) {
  int i = static_cast<int>(a);
  return (i >= 0 && i < static_cast<int>(GamepadAxis::Count)) ? kPadNames[i] : "none";
}

// ---------------------------------------------------------------- reading

float Input::getAxis(const std::string& name) const {
  // Overrides are looked up first, so a script can drive a name that has no definition at all.
  if (auto o = overrides_.find(name); o != overrides_.end()) return o->second;
  auto it = index_.find(name);
  if (it == index_.end()) {
    // A misspelt axis would otherwise read 0 forever without a hint.
    static std::set<std::string> warned;
    // insert() reports true only the first time, so a name read every frame is logged once. The
    // set is static and thus shared by all Input objects.
    if (warned.insert(name).second) Log::warning("Input: unknown axis '" + name + "'");
    return 0;
  }
  return axisValue(it->second);
}

// Looks at definitions only: a name that exists just as an override gives -1 here, though
// hasAxis() is true for it.
int Input::axisIndex(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? -1 : static_cast<int>(it->second);
}

float Input::getAxis(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= defs_.size()) return 0;
  // Overrides are keyed by name, so the lookup by place still has to consult the map; the empty
  // test spares that search in the usual case.
  if (!overrides_.empty())
    if (auto o = overrides_.find(defs_[index].name); o != overrides_.end()) return o->second;
  return axisValue(static_cast<size_t>(index));
}

// Starts from the key ramp that update() left, then lets the gamepad and the mouse replace it if
// they are further from 0. The comparison is strict, so on a tie the earlier source stays.
float Input::axisValue(size_t index) const {
  const AxisDef& d = defs_[index];
  float v = state_[index].keyValue;
  // Several devices may drive one axis; the one pushed furthest wins, as a pilot expects.
  if (d.gamepadAxis >= 0 && d.gamepadAxis < static_cast<int>(GamepadAxis::Count)) {
    float raw = pad_[d.gamepadAxis];
    // Inverting before the half is cut off lets the negative side of a stick serve as a lever:
    // with both flags set, a raw -1 becomes 1 and a raw 1 becomes 0.
    if (d.invertGamepad) raw = -raw;
    if (d.gamepadPositiveHalf) raw = std::max(raw, 0.0f);
    float m = std::fabs(raw);
    float dz = d.deadZone;
    // Rescaling makes the value leave the dead zone at 0 rather than with a jump. With a dead zone
    // of 0.19, a raw 0.595 gives (0.595 - 0.19) / 0.81 = 0.5, and full deflection still gives 1.
    float p = m <= dz ? 0.0f : std::min((m - dz) / (1.0f - dz), 1.0f);
    if (raw < 0) p = -p;
    if (std::fabs(p) > std::fabs(v)) v = p;
  }
  if (d.mouseAxis >= 0 && d.mouseAxis <= 2) {
    float raw = d.mouseAxis == 0 ? mouseDelta_.x : d.mouseAxis == 1 ? mouseDelta_.y : scroll_;
    // The mouse contributes this frame's movement, not a position, so it falls back to 0 when the
    // mouse rests. At sensitivity 0.1, 20 pixels give 2, which outweighs a fully held key.
    float m = raw * d.mouseSensitivity;
    if (std::fabs(m) > std::fabs(v)) v = m;
  }
  return v;
}

bool Input::hasAxis(const std::string& name) const { return index_.count(name) || overrides_.count(name); }

bool Input::getKey(Key k) const {
  int i = keyIndex(k);
  return i >= 0 && held_[i];
}
bool Input::getKeyDown(Key k) const {
  int i = keyIndex(k);
  return i >= 0 && down_[i];
}
bool Input::getKeyUp(Key k) const {
  int i = keyIndex(k);
  return i >= 0 && up_[i];
}
bool Input::getMouseButton(int b) const { return b >= 0 && b < kMouseButtons && mHeld_[b]; }
bool Input::getMouseButtonDown(int b) const { return b >= 0 && b < kMouseButtons && mDown_[b]; }
bool Input::getMouseButtonUp(int b) const { return b >= 0 && b < kMouseButtons && mUp_[b]; }

// ---------------------------------------------------------------- definitions

void Input::defineAxis(const AxisDef& def) {
  // The tests below are written as !(x >= 0) so that NaN is replaced by 0 along with negative
  // values.
  AxisDef d = def;
  // Keep the ramp and the dead-zone rescale well defined whatever the settings say.
  if (!(d.sensitivity >= 0)) d.sensitivity = 0;
  if (!(d.gravity >= 0)) d.gravity = 0;
  if (!(d.deadZone >= 0)) d.deadZone = 0;
  // The cap keeps the divisor 1 - deadZone in axisValue() above 0.
  d.deadZone = std::min(d.deadZone, 0.99f);
  // Redefining an axis keeps its place and its current ramp value, so indices handed out by
  // axisIndex() stay valid.
  if (auto it = index_.find(d.name); it != index_.end()) {
    defs_[it->second] = d;
    return;
  }
  // The new place is the size before the push. defs_ and state_ must grow together, since one
  // index serves both.
  index_[d.name] = defs_.size();
  defs_.push_back(d);
  state_.push_back({});
}

// Checks the whole file into a local list before touching the axes. Axes defined earlier and not
// named in the file remain; those it names are replaced in place.
void Input::loadAxes(const std::string& jsonPath) {
  using nlohmann::json;
  std::ifstream in(jsonPath);
  if (!in) throw std::runtime_error(jsonPath + ": cannot open the input settings file");
  json j;
  try {
    j = json::parse(in);
  } catch (const std::exception& e) {
    throw std::runtime_error(jsonPath + ": not valid JSON: " + e.what());
  }
  // Throws on every call, so the code after a failed check can rely on the check having passed.
  auto fail = [&](const std::string& where, const std::string& what) {
    throw std::runtime_error(jsonPath + ": " + where + ": " + what);
  };
  if (!j.is_object() || !j.contains("axes") || !j["axes"].is_array()) fail("file", "expected {\"axes\": [ ... ]}");
  // Unknown keys are errors, here and in each entry, so a misspelt setting is reported instead of
  // silently leaving its default.
  for (auto& [k, v] : j.items())
    if (k != "axes" && k != "comment") fail("file", "unknown key '" + k + "'");

  static const std::set<std::string> fields = {
      "name",   "negative",    "positive",      "altNegative",         "altPositive", "sensitivity", "gravity",
      "snap",   "gamepadAxis", "invertGamepad", "gamepadPositiveHalf", "deadZone",    "mouseAxis",   "mouseSensitivity",
      "comment"};
  std::vector<AxisDef> parsed;
  std::set<std::string> seen;
  size_t n = 0;
  for (auto& e : j["axes"]) {
    // Entries are counted from 0. The number identifies an entry until its name is known; after
    // that, messages carry both.
    std::string where = "entry " + std::to_string(n++);
    if (!e.is_object()) fail(where, "an axis must be a JSON object");
    if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
      fail(where, "an axis needs a \"name\"");
    AxisDef d;
    d.name = e["name"].get<std::string>();
    where = "axis '" + d.name + "' (" + where + ")";
    // defineAxis() would quietly replace the first definition, so a repeat within one file has to
    // be caught here.
    if (!seen.insert(d.name).second) fail(where, "defined twice");
    for (auto& [k, v] : e.items())
      if (!fields.count(k)) fail(where, "unknown field '" + k + "'");

    // These three helpers leave the AxisDef default in place when the field is absent, so an entry
    // needs to list only what differs.
    auto key = [&](const char* f, Key& out) {
      if (!e.contains(f)) return;
      const json& v = e[f];
      if (!v.is_string()) fail(where + ": field '" + f + "'", "expected a key name");
      out = keyFromName(v.get<std::string>());
      if (out == Key::None) fail(where + ": field '" + f + "'", "unknown key '" + v.get<std::string>() + "'");
    };
    auto number = [&](const char* f, float& out, float lo, float hi) {
      if (!e.contains(f)) return;
      const json& v = e[f];
      if (!v.is_number()) fail(where + ": field '" + f + "'", "expected a number, got " + briefJson(v));
      out = v.get<float>();
      if (!(out >= lo && out <= hi))
        fail(where + ": field '" + f + "'", "must lie in [" + json(lo).dump() + ", " + json(hi).dump() + "]");
    };
    auto flag = [&](const char* f, bool& out) {
      if (!e.contains(f)) return;
      if (!e[f].is_boolean()) fail(where + ": field '" + f + "'", "expected true or false");
      out = e[f].get<bool>();
    };
    key("negative", d.negative);
    key("positive", d.positive);
    key("altNegative", d.altNegative);
    key("altPositive", d.altPositive);
    number("sensitivity", d.sensitivity, 0, 1e6f);
    number("gravity", d.gravity, 0, 1e6f);
    flag("snap", d.snap);
    if (e.contains("gamepadAxis")) {
      const json& v = e["gamepadAxis"];
      // A value that is not a string is mapped to Count, so wrong type and unknown name share one
      // error.
      GamepadAxis a = v.is_string() ? gamepadAxisFromName(v.get<std::string>()) : GamepadAxis::Count;
      if (a == GamepadAxis::Count)
        fail(where + ": field 'gamepadAxis'",
             "expected one of leftx, lefty, rightx, righty, lefttrigger, righttrigger, got " + briefJson(v));
      d.gamepadAxis = static_cast<int>(a);
    }
    flag("invertGamepad", d.invertGamepad);
    flag("gamepadPositiveHalf", d.gamepadPositiveHalf);
    number("deadZone", d.deadZone, 0, 0.99f);
    if (e.contains("mouseAxis")) {
      const json& v = e["mouseAxis"];
      std::string s = v.is_string() ? v.get<std::string>() : "";
      if (s == "x")
        d.mouseAxis = 0;
      else if (s == "y")
        d.mouseAxis = 1;
      else if (s == "wheel")
        d.mouseAxis = 2;
      else
        fail(where + ": field 'mouseAxis'", "expected \"x\", \"y\" or \"wheel\", got " + briefJson(v));
    }
    number("mouseSensitivity", d.mouseSensitivity, -1e6f, 1e6f);
    // Judged after all fields are read, because any single binding is enough. Without one the axis
    // could only ever read 0 unless overridden.
    bool bound = d.negative != Key::None || d.positive != Key::None || d.altNegative != Key::None ||
                 d.altPositive != Key::None || d.gamepadAxis >= 0 || d.mouseAxis >= 0;
    if (!bound) fail(where, "binds no key, gamepad axis or mouse axis");
    parsed.push_back(std::move(d));
  }
  // Only a file that read cleanly changes the axes.
  for (auto& d : parsed) defineAxis(d);
}

// ---------------------------------------------------------------- feeding

void Input::beginFrame() {
  // Only per-frame data is cleared. Held keys, stick positions, tilt and overrides last until a
  // setter changes them. Must run before the frame's events are fed, or their edges would be lost.
  down_.fill(false);
  up_.fill(false);
  mDown_.fill(false);
  mUp_.fill(false);
  mouseDelta_ = Vec2(0, 0);
  scroll_ = 0;
}

// Edges are recorded only on a real change, so a repeated "down" for a held key does not count as
// a new press. A press and release within one frame leaves both edges set and the key up, so
// getKeyDown() still sees a quick tap.
void Input::setKey(Key k, bool down) {
  int i = keyIndex(k);
  if (i < 0) return;
  if (down && !held_[i]) {
    held_[i] = true;
    down_[i] = true;
  } else if (!down && held_[i]) {
    held_[i] = false;
    up_[i] = true;
  }
}

void Input::setMouseButton(int b, bool down) {
  if (b < 0 || b >= kMouseButtons) return;
  if (down && !mHeld_[b]) {
    mHeld_[b] = true;
    mDown_[b] = true;
  } else if (!down && mHeld_[b]) {
    mHeld_[b] = false;
    mUp_[b] = true;
  }
}

void Input::setMousePosition(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  // Several positions in one frame add up to the whole movement: 10 to 14 to 20 gives a delta of
  // 10.
  if (havePos_) mouseDelta_ += p - mousePos_;
  mousePos_ = p;
  havePos_ = true;
}

void Input::addMouseDelta(Vec2 d) {
  if (std::isfinite(d.x) && std::isfinite(d.y)) mouseDelta_ += d;
}
void Input::addScroll(float steps) {
  if (std::isfinite(steps)) scroll_ += steps;
}

void Input::setGamepadAxis(GamepadAxis a, float value) {
  int i = static_cast<int>(a);
  // A value that is not finite is dropped and the last good one stays; std::clamp would let NaN
  // through.
  if (i < 0 || i >= static_cast<int>(GamepadAxis::Count) || !std::isfinite(value)) return;
  bool trigger = a == GamepadAxis::TriggerLeft || a == GamepadAxis::TriggerRight;
  pad_[i] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

void Input::overrideAxis(const std::string& name, float value) {
  // Axes are in [-1, 1] whoever sets them: a script's 1e30 would otherwise reach the rig's forces.
  overrides_[name] = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}
void Input::clearAxisOverride(const std::string& name) { overrides_.erase(name); }

// Keys are gathered in ascending order, which devicesMatch() depends on. Mouse buttons become
// bits: left and middle held give 1 + 4 = 5.
InputSnapshot Input::snapshot() const {
  InputSnapshot s;
  for (int i = 1; i < static_cast<int>(Key::Count); ++i)
    if (held_[i]) s.keysHeld.push_back(i);
  for (int b = 0; b < kMouseButtons; ++b)
    if (mHeld_[b]) s.mouseHeld |= 1 << b;
  s.mousePosition = mousePos_;
  s.mouseDelta = mouseDelta_;
  s.scroll = scroll_;
  for (size_t i = 0; i < s.gamepad.size(); ++i) s.gamepad[i] = pad_[i];
  s.acceleration = accel_;
  s.attitude = attitude_;
  s.gyroEnabled = gyroEnabled;
  s.screen = screen_;
  s.overrides = overrides_;
  for (const AxisState& a : state_) s.axisKeyValues.push_back(a.keyValue);
  return s;
}

namespace {
// Differs from == in two cases: 0.0 and -0.0 are unequal, and a NaN equals another with the same
// bits.
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
}  // namespace

bool Input::devicesMatch(const InputSnapshot& s) const {
  // k walks keysHeld in step with the ascending scan of held_. Each held key must be the next one
  // in the list.
  size_t k = 0;
  for (int i = 1; i < static_cast<int>(Key::Count); ++i)
    if (held_[i] && (k >= s.keysHeld.size() || s.keysHeld[k++] != i)) return false;
  // Catches keys the snapshot holds beyond those held now, which the loop does not notice.
  if (k != s.keysHeld.size()) return false;
  int mouse = 0;
  for (int b = 0; b < kMouseButtons; ++b)
    if (mHeld_[b]) mouse |= 1 << b;
  if (mouse != s.mouseHeld || gyroEnabled != s.gyroEnabled) return false;
  // The two arrays are compared by position, so a value added to one must go at the same place in
  // the other.
  const float now[] = {mousePos_.x, mousePos_.y, mouseDelta_.x, mouseDelta_.y, scroll_,     accel_.x,  accel_.y,
                       accel_.z,    attitude_.w, attitude_.x,   attitude_.y,   attitude_.z, screen_.x, screen_.y};
  const float then[] = {s.mousePosition.x, s.mousePosition.y, s.mouseDelta.x,   s.mouseDelta.y, s.scroll,
                        s.acceleration.x,  s.acceleration.y,  s.acceleration.z, s.attitude.w,   s.attitude.x,
                        s.attitude.y,      s.attitude.z,      s.screen.x,       s.screen.y};
  for (size_t i = 0; i < std::size(now); ++i)
    if (!sameBits(now[i], then[i])) return false;
  for (size_t i = 0; i < s.gamepad.size(); ++i)
    if (!sameBits(pad_[i], s.gamepad[i])) return false;
  if (overrides_.size() != s.overrides.size()) return false;
  // Both maps iterate in name order, and the size check above keeps b from running past its end.
  for (auto a = overrides_.begin(), b = s.overrides.begin(); a != overrides_.end(); ++a, ++b)
    if (a->first != b->first || !sameBits(a->second, b->second)) return false;
  return true;
}

void Input::restore(const InputSnapshot& s, bool withRamps) {
  // Turned into a flag per key so that keys absent from the snapshot are released too; values
  // outside the enum are ignored.
  std::array<bool, static_cast<int>(Key::Count)> want{};
  for (int k : s.keysHeld)
    if (k > 0 && k < static_cast<int>(Key::Count)) want[k] = true;
  // Going through the setters yields edges by comparison with what is held now. Edges already
  // recorded since the last beginFrame() are not cleared here.
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) setKey(static_cast<Key>(i), want[i]);
  for (int b = 0; b < kMouseButtons; ++b) setMouseButton(b, (s.mouseHeld >> b) & 1);
  // Written directly: setMousePosition() would add the jump to the delta, which the snapshot
  // supplies itself.
  mousePos_ = s.mousePosition;
  // The next setMousePosition() therefore measures its delta from the restored position.
  havePos_ = true;
  mouseDelta_ = s.mouseDelta;
  scroll_ = s.scroll;
  for (size_t i = 0; i < s.gamepad.size(); ++i) pad_[i] = s.gamepad[i];
  accel_ = s.acceleration;
  attitude_ = s.attitude;
  gyroEnabled = s.gyroEnabled;
  screen_ = s.screen;
  overrides_ = s.overrides;
  // Ramps are matched by place, so they fit only if the axes were defined in the same order; the
  // shorter list sets how many are copied.
  if (withRamps)
    for (size_t i = 0; i < state_.size() && i < s.axisKeyValues.size(); ++i) state_[i].keyValue = s.axisKeyValues[i];
}

// Ramps are not reset, so axes glide back to 0 by their gravity in later update() calls. Gamepad
// values and overrides are untouched.
void Input::releaseAll() {
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) setKey(static_cast<Key>(i), false);
  for (int b = 0; b < kMouseButtons; ++b) setMouseButton(b, false);
}

void Input::update(double dt) {
  // A negative or NaN dt becomes 0, which keeps moveTowards() from being given a backward step.
  float step = dt > 0 ? static_cast<float>(dt) : 0.0f;
  auto held = [&](Key k) {
    int i = keyIndex(k);
    return i >= 0 && held_[i];
  };
  for (size_t i = 0; i < defs_.size(); ++i) {
    const AxisDef& d = defs_[i];
    float& v = state_[i].keyValue;
    // Main and alternative key of one side count once, and opposite sides held together cancel to
    // 0, so the value then returns by gravity.
    float target = (held(d.positive) || held(d.altPositive) ? 1.0f : 0.0f) -
                   (held(d.negative) || held(d.altNegative) ? 1.0f : 0.0f);
    if (target != 0) {
      // With v at -0.5, target 1, sensitivity 3 and a step of 0.1 s, snapping gives 0.3 at once;
      // without it the value only reaches -0.2.
      if (d.snap && v * target < 0) v = 0;
      v = moveTowards(v, target, d.sensitivity * step);
    } else {
      v = moveTowards(v, 0, d.gravity * step);
    }
  }
}

}  // namespace zl
