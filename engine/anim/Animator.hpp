#pragma once
// A character's animation state: named float and bool parameters that game code sets each frame, and a
// small state machine that switches states when parameter conditions hold. PoseDriver turns both into
// limb poses.
//
// Scene data (every field optional):
//   "floatParameters": ["HandLeft", "Speed"], "boolParameters": ["OnGround"],
//   "states": ["Flying", "Landed", "Crashed"]          the first is the entry state
//   "transitions": ["Flying -> Landed: OnGround && !Crashed",
//                   "Any -> Crashed: Crashed",
//                   "Landed -> Flying: !OnGround && stateTime > 0.5",
//                   "Flying -> Stalled: StallRatio >= 0.8"]
// A condition is `Name` (bool true), `!Name` (bool false), or `Name OP number` with OP one of
// > < >= <= == != (float parameters; `stateTime` is the seconds spent in the current state); terms
// join with &&; no condition at all means "at once". Transitions are tried in the order written, at
// most one per frame, after all frame calls; `Any` matches every state but the target itself.
// Parameters a transition names must be declared (or set from code) first; bad entries are logged
// with the object, field and entry, and left out.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class Animator : public Component {
 public:
  std::vector<std::string> floatParameters;
  std::vector<std::string> boolParameters;
  std::vector<std::string> states;
  std::vector<std::string> transitions;

  // Setting an unknown name declares it; setting a name of the other kind is refused with a warning.
  void setFloat(const std::string& name, float value);
  void setBool(const std::string& name, bool value);
  float getFloat(const std::string& name) const;  // 0 when unknown
  bool getBool(const std::string& name) const;    // false when unknown
  bool hasFloat(const std::string& name) const;
  bool hasBool(const std::string& name) const;

  void addState(const std::string& name);
  // Throws std::invalid_argument with the reason when the condition cannot be read or names an
  // undeclared parameter or state.
  void addTransition(const std::string& from, const std::string& to, const std::string& condition = "");
  void addTransition(const std::string& text);  // "From -> To: condition"

  const std::string& currentState() const { return current_; }
  const std::string& previousState() const { return previous_; }
  float stateTime() const { return stateTime_; }
  bool isInState(const std::string& s) const { return current_ == s; }
  // Grows whenever the current state may have changed: a reader that asks isInState every frame can
  // keep its answer while this stays the same.
  uint64_t stateChanges() const { return stateChanges_; }
  void setState(const std::string& name);  // jump there (restarts its time)
  std::function<void(const std::string& from, const std::string& to)> onStateChanged;

  struct Param {
    bool isBool = false;
    float f = 0;
    bool b = false;
  };
  // The parameter's storage, for a reader that looks it up every frame: parameters are only ever added and
  // their storage never moves, so the pointer stays good for the Animator's life. Null when unknown.
  const Param* findParam(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() ? &it->second : nullptr;
  }

  // The storage setFloat and setBool write, for a writer that sets a parameter every frame (declared
  // if unknown, as they do). Null for a parameter of the other kind, which they refuse with a warning.
  Param* floatSlot(const std::string& name);
  Param* boolSlot(const std::string& name);

  void evaluate(float dt);  // one step: the time in the state grows, then at most one transition fires

  void onCreate() override;
  void onLateUpdate() override;
  static void reflect(TypeBuilder<Animator>& b);

 private:
  struct Condition {
    std::string param;
    const Param* p = nullptr;  // its storage (parameters never move, nor change their kind)
    enum class Op { IsTrue, IsFalse, Greater, Less, GreaterEq, LessEq, Equal, NotEqual } op = Op::IsTrue;
    float value = 0;
    bool stateTime = false;
  };
  struct Transition {
    std::string from, to;  // from "Any": every state
    bool fromAny = false;
    std::vector<Condition> conditions;
  };
  bool holds(const Condition& c) const;
  bool hasState(const std::string& s) const;
  void warnKind(const std::string& name, const char* wanted) const;

  std::map<std::string, Param> params_;
  std::vector<std::string> stateList_;
  std::vector<Transition> transitions_;
  std::string current_, previous_;
  uint64_t stateChanges_ = 0;
  float stateTime_ = 0;
  mutable std::vector<std::string> warned_;
};

}  // namespace zl
