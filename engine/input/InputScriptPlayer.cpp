/*
 * Plays the parsed events into Input, one feed per frame. A feed first lets go of the holds that
 * have run out, then applies the events now due, and these may queue new entries in releases_ for
 * later frames. applied_ has one flag per event, and firstPending_ moves past the finished front
 * of the list so that a long script is not rescanned from its start.
 */
#include "engine/input/InputScriptPlayer.hpp"

#include <algorithm>

namespace zl {

namespace {
// Frame times add up in floating point (25 x 0.02 is a hair under 0.5); an event due at 0.5 belongs there.
constexpr double kTimeSlack = 1e-6;
}  // namespace

// Due means reached or passed, so an event whose time falls inside a long frame still applies.
// Without a frame number t must be set, which the parser sees to.
bool InputScriptPlayer::due(const InputScriptEvent& e, const InputFrame& f) const {
  if (e.frame) return *e.frame <= f.frame;
  return *e.t <= f.time + kTimeSlack;
}

void InputScriptPlayer::feed(Input& input, const InputFrame& f) {
  // Holds ending now let go before new events, so a key tapped again at once still goes down.
  for (auto it = releases_.begin(); it != releases_.end();) {
    // atFrame 0 marks a hold that ends by time; frames count from 1, so a tap never stores 0.
    bool now = it->atFrame ? it->atFrame <= f.frame : it->atTime <= f.time + kTimeSlack;
    if (!now) {
      ++it;
      continue;
    }
    if (it->isKey)
      input.setKey(it->key, false);
    else
      input.clearAxisOverride(it->axis);
    it = releases_.erase(it);
  }
  const auto& events = script_.events();
  for (size_t i = firstPending_; i < events.size(); ++i) {
    // Skips instead of stopping, because the file need not be sorted: a later entry may be due
    // earlier.
    if (applied_[i] || !due(events[i], f)) continue;
    applied_[i] = true;
    apply(input, events[i], f);
  }
  while (firstPending_ < events.size() && applied_[firstPending_]) ++firstPending_;
}

void InputScriptPlayer::apply(Input& input, const InputScriptEvent& e, const InputFrame& f) {
  using K = InputScriptEvent::Kind;
  // Without this, w held for 0.5 s at t = 1 and again for 1 s at t = 1.2 would go up at 1.5
  // instead of 2.2.
  auto dropRelease = [&](bool isKey, Key key, const std::string& axis) {
    // A new press or value replaces a hold still running on the same key or axis.
    releases_.erase(
        std::remove_if(releases_.begin(), releases_.end(),
                       [&](const Release& r) { return r.isKey == isKey && (isKey ? r.key == key : r.axis == axis); }),
        releases_.end());
  };
  switch (e.kind) {
    case K::Axis:
      dropRelease(false, Key::None, e.axis);
      input.overrideAxis(e.axis, e.value);
      if (e.duration) releases_.push_back({false, Key::None, e.axis, f.time + *e.duration, 0});
      break;
    case K::AxisRelease:
      dropRelease(false, Key::None, e.axis);
      input.clearAxisOverride(e.axis);
      break;
    case K::Key:
      dropRelease(true, e.key, "");
      switch (e.keyMode) {
        case InputScriptEvent::KeyMode::Tap:
          input.setKey(e.key, true);
          releases_.push_back({true, e.key, "", 0, f.frame + 1});
          break;
        case InputScriptEvent::KeyMode::Hold:
          input.setKey(e.key, true);
          releases_.push_back({true, e.key, "", f.time + *e.duration, 0});
          break;
        case InputScriptEvent::KeyMode::Down:
          input.setKey(e.key, true);
          break;
        case InputScriptEvent::KeyMode::Up:
          input.setKey(e.key, false);
          break;
      }
      break;
    case K::Pointer:
      // Moved first, so the press or release happens at the new position.
      input.setMousePosition(e.vec2);
      if (e.pointer == InputScriptEvent::PointerMode::Down) input.setMouseButton(e.button, true);
      if (e.pointer == InputScriptEvent::PointerMode::Up) input.setMouseButton(e.button, false);
      break;
    case K::Mouse:
      input.addMouseDelta(e.vec2);
      break;
    case K::Scroll:
      input.addScroll(e.value);
      break;
    case K::Gamepad:
      input.setGamepadAxis(e.padAxis, e.value);
      break;
    case K::Tilt:
      input.setAcceleration(e.tilt);
      break;
    case K::Attitude:
      input.setGyroAttitude(e.attitude);
      input.gyroEnabled = true;
      break;
  }
}

bool InputScriptPlayer::finished() const { return firstPending_ >= script_.events().size() && releases_.empty(); }

}  // namespace zl
