/*
 * Keeps named parameters in a map and runs a state machine over them. Creation declares the listed
 * parameters first, then the states, then the transitions, because a transition naming something
 * undeclared is rejected. Conditions are parsed once into an operator, a number and a pointer to
 * the parameter's map node, which stays valid because std::map does not move its nodes and nothing
 * here erases them. Each late update adds the time step, tests the transitions in order and
 * switches through setState.
 */
#include "engine/anim/Animator.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"

namespace zl {

namespace {

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool validName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

void Animator::reflect(TypeBuilder<Animator>& b) {
  b.field("floatParameters", &Animator::floatParameters)
      .field("boolParameters", &Animator::boolParameters)
      .field("states", &Animator::states)
      .field("transitions", &Animator::transitions);
}

void Animator::warnKind(const std::string& name, const char* wanted) const {
  // A name is remembered after its first warning, so a setter called every frame with the wrong
  // kind logs one line.
  if (std::find(warned_.begin(), warned_.end(), name) != warned_.end()) return;
  warned_.push_back(name);
  std::string where = object().path();
  Log::warning("Animator on '" + where + "': parameter '" + name + "' is not a " + wanted + " parameter");
}

void Animator::setFloat(const std::string& name, float value) {
  // try_emplace leaves an existing entry untouched, so the first use of a name fixes its kind for
  // good.
  auto [it, added] = params_.try_emplace(name);
  if (added) it->second.isBool = false;
  if (it->second.isBool) return warnKind(name, "float");
  it->second.f = value;
}

void Animator::setBool(const std::string& name, bool value) {
  auto [it, added] = params_.try_emplace(name);
  if (added) it->second.isBool = true;
  if (!it->second.isBool) return warnKind(name, "bool");
  it->second.b = value;
}

Animator::Param* Animator::floatSlot(const std::string& name) {
  auto [it, added] = params_.try_emplace(name);
  if (added) it->second.isBool = false;
  return it->second.isBool ? nullptr : &it->second;
}

Animator::Param* Animator::boolSlot(const std::string& name) {
  auto [it, added] = params_.try_emplace(name);
  if (added) it->second.isBool = true;
  return it->second.isBool ? &it->second : nullptr;
}

float Animator::getFloat(const std::string& name) const {
  auto it = params_.find(name);
  return it != params_.end() && !it->second.isBool ? it->second.f : 0.0f;
}

bool Animator::getBool(const std::string& name) const {
  auto it = params_.find(name);
  return it != params_.end() && it->second.isBool && it->second.b;
}

bool Animator::hasFloat(const std::string& name) const {
  auto it = params_.find(name);
  return it != params_.end() && !it->second.isBool;
}

bool Animator::hasBool(const std::string& name) const {
  auto it = params_.find(name);
  return it != params_.end() && it->second.isBool;
}

bool Animator::hasState(const std::string& s) const {
  return std::find(stateList_.begin(), stateList_.end(), s) != stateList_.end();
}

void Animator::addState(const std::string& name) {
  if (!validName(name)) throw std::invalid_argument("bad state name '" + name + "'");
  if (name == "Any") throw std::invalid_argument("'Any' stands for every state and cannot be one");
  if (hasState(name)) return;
  stateList_.push_back(name);
  // The first state becomes current without going through setState, so onStateChanged is not
  // called for it.
  if (current_.empty()) {
    current_ = name;
    ++stateChanges_;
  }
}

// Jumping to the current state restarts its time and raises stateChanges_, but does not call
// onStateChanged. The callback comes last, so it sees the new state already in force with its time
// at zero.
void Animator::setState(const std::string& name) {
  if (!hasState(name)) throw std::invalid_argument("no state '" + name + "'");
  previous_ = current_;
  current_ = name;
  ++stateChanges_;
  stateTime_ = 0;
  if (onStateChanged && previous_ != current_) onStateChanged(previous_, current_);
}

void Animator::addTransition(const std::string& from, const std::string& to, const std::string& condition) {
  if (from != "Any" && !hasState(from)) throw std::invalid_argument("no state '" + from + "'");
  if (!hasState(to)) throw std::invalid_argument("no state '" + to + "'");
  Transition t{from, to, from == "Any", {}};
  std::string rest = trim(condition);
  while (!rest.empty()) {
    // Each pass cuts one term off the front: "!OnGround && stateTime > 0.5" gives "!OnGround",
    // then "stateTime > 0.5".
    size_t amp = rest.find("&&");
    std::string term = trim(rest.substr(0, amp));
    rest = amp == std::string::npos ? "" : trim(rest.substr(amp + 2));
    // The empty term catches "&& A" and "A && && B"; the empty rest catches "A &&", which would
    // otherwise end the loop as if it were complete.
    if (term.empty() || (amp != std::string::npos && rest.empty()))
      throw std::invalid_argument("empty condition around '&&'");
    Condition c;
    // The two-character operators must come first, and opKinds must keep the same order. If ">"
    // were tried before ">=", "StallRatio >= 0.8" would split at ">" and leave "= 0.8" as the
    // number.
    static const char* ops[] = {">=", "<=", "==", "!=", ">", "<"};
    static const Condition::Op opKinds[] = {Condition::Op::GreaterEq, Condition::Op::LessEq,  Condition::Op::Equal,
                                            Condition::Op::NotEqual,  Condition::Op::Greater, Condition::Op::Less};
    size_t at = std::string::npos;
    int which = -1;
    for (int i = 0; i < 6 && at == std::string::npos; ++i)
      if ((at = term.find(ops[i])) != std::string::npos) which = i;
    if (which >= 0) {
      c.param = trim(term.substr(0, at));
      std::string num = trim(term.substr(at + std::string(ops[which]).size()));
      c.op = opKinds[which];
      // from_chars: scene data uses a point whatever the player's locale.
      auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), c.value);
      // The end check rejects trailing text: "0.5s" parses as 0.5 but stops before the s.
      // from_chars also accepts inf and nan, which isfinite turns away.
      if (num.empty() || ec != std::errc() || end != num.data() + num.size() || !std::isfinite(c.value))
        throw std::invalid_argument("'" + term + "' compares with '" + num + "', which is not a number");
      // In a comparison this name reads the state's clock, even if a float parameter is called the
      // same, and needs no declaration.
      c.stateTime = c.param == "stateTime";
      if (!c.stateTime && !hasFloat(c.param))
        throw std::invalid_argument("'" + term + "' names '" + c.param + "', which is no float parameter");
    } else {
      bool negate = term[0] == '!';
      c.param = trim(negate ? term.substr(1) : term);
      c.op = negate ? Condition::Op::IsFalse : Condition::Op::IsTrue;
      if (!hasBool(c.param))
        throw std::invalid_argument("'" + term + "' names '" + c.param + "', which is no bool parameter");
    }
    if (!validName(c.param)) throw std::invalid_argument("cannot read the condition '" + term + "'");
    if (!c.stateTime) c.p = findParam(c.param);
    t.conditions.push_back(c);
  }
  // The transition is stored once its whole condition has parsed, so a throw leaves the list
  // unchanged.
  transitions_.push_back(std::move(t));
}

void Animator::addTransition(const std::string& text) {
  size_t arrow = text.find("->");
  if (arrow == std::string::npos) throw std::invalid_argument("expected \"From -> To: condition\"");
  std::string from = trim(text.substr(0, arrow));
  std::string rest = text.substr(arrow + 2);
  size_t colon = rest.find(':');
  std::string to = trim(rest.substr(0, colon));
  addTransition(from, to, colon == std::string::npos ? "" : rest.substr(colon + 1));
}

// The pointer is null just for stateTime conditions, and those hold a comparison operator, so the
// two bool branches can follow it unchecked.
bool Animator::holds(const Condition& c) const {
  // As getBool and getFloat read them, without looking the name up every frame.
  if (c.op == Condition::Op::IsTrue) return c.p->isBool && c.p->b;
  if (c.op == Condition::Op::IsFalse) return !(c.p->isBool && c.p->b);
  float v = c.stateTime ? stateTime_ : (!c.p->isBool ? c.p->f : 0.0f);
  switch (c.op) {
    case Condition::Op::Greater:
      return v > c.value;
    case Condition::Op::Less:
      return v < c.value;
    case Condition::Op::GreaterEq:
      return v >= c.value;
    case Condition::Op::LessEq:
      return v <= c.value;
    case Condition::Op::Equal:
      return v == c.value;
    case Condition::Op::NotEqual:
      return v != c.value;
    default:
      return false;
  }
}

void Animator::evaluate(float dt) {
  if (current_.empty()) return;
  // Time grows before the tests. With steps of 0.25 s, "stateTime > 0.5" fails at 0.25 and 0.5 and
  // fires on the third step at 0.75.
  stateTime_ += std::max(dt, 0.0f);
  for (const Transition& t : transitions_) {
    // Skipping transitions into the current state keeps an "Any" transition from re-entering its
    // target every frame and resetting its time.
    if (t.to == current_ || (!t.fromAny && t.from != current_)) continue;
    if (!std::all_of(t.conditions.begin(), t.conditions.end(), [&](const Condition& c) { return holds(c); })) continue;
    setState(t.to);
    return;
  }
}

void Animator::onCreate() {
  auto report = [&](const std::string& field, size_t i, const std::string& entry, const std::string& why) {
    Log::error("Animator on '" + object().path() + "': field '" + field + "' entry " + std::to_string(i) + " '" +
               entry + "': " + why);
  };
  // Values that code set before creation are kept, as just the absent names get a default. A name
  // in both lists stays a float: setBool then refuses it with a warning.
  for (auto& n : floatParameters)
    if (!hasFloat(n)) setFloat(n, 0);
  for (auto& n : boolParameters)
    if (!hasBool(n)) setBool(n, false);
  for (size_t i = 0; i < states.size(); ++i) {
    // Catching per entry lets the rest load, though transitions that name a rejected state are
    // then rejected too.
    try {
      addState(states[i]);
    } catch (const std::invalid_argument& e) {
      report("states", i, states[i], e.what());
    }
  }
  for (size_t i = 0; i < transitions.size(); ++i) {
    try {
      addTransition(transitions[i]);
    } catch (const std::invalid_argument& e) {
      report("transitions", i, transitions[i], e.what());
    }
  }
}

void Animator::onLateUpdate() { evaluate(world().time.dt()); }

}  // namespace zl
