#include "engine/scene/private/SceneJson.hpp"

#include <vector>

#include "engine/scene/SceneError.hpp"

namespace zl {

using nlohmann::json;

namespace {

constexpr size_t kPrefix = 40;  // characters of a value shown in a message

// Writes the start of `v` into `out` until it holds `limit` characters. Every level writes at least
// one character, so the recursion goes no deeper than `limit`.
void prefix(const json& v, std::string& out, size_t limit) {
  if (out.size() >= limit) return;
  if (v.is_array() || v.is_object()) {
    const bool obj = v.is_object();
    out += obj ? '{' : '[';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (out.size() >= limit) return;
      if (!first) out += ", ";
      first = false;
      if (obj) out += json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace) + ": ";
      prefix(*it, out, limit);
    }
    if (out.size() < limit) out += obj ? '}' : ']';
    return;
  }
  std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
  out += s.substr(0, limit - out.size() + 1);
}

const char* kindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a flag";
    case json::value_t::string:
      return "text";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number";
    default:
      return "a value";
  }
}

// Where in the scene the parser is: a frame for each open object and array, with the object's key
// being read and the "name" and "type" it has shown so far.
struct Frame {
  bool object = false;
  std::string key, name, type;
};

std::string lineAndColumn(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string shortText(const std::string& s) { return s.size() <= kPrefix ? s : s.substr(0, kPrefix) + "..."; }

// "object 'A/B': component 'C': field 'd'" from the open frames; long paths keep their ends.
std::string context(const std::vector<Frame>& frames) {
  std::vector<std::string> names;
  std::string component, field;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    if (!f.object) continue;
    if (!f.name.empty()) {
      names.push_back(f.name);
      component.clear();
    } else if (!f.type.empty()) {
      component = f.type;
    }
    field = f.key;
  }
  std::string path;
  if (names.size() > 4) {
    path = names.front() + "/.../" + names.back() + " (" + std::to_string(names.size()) + " levels)";
  } else {
    for (auto& n : names) path += (path.empty() ? "" : "/") + n;
  }
  std::string out = path.empty() ? "object (unnamed)" : "object '" + shortText(path) + "'";
  if (!component.empty()) out += ": component '" + shortText(component) + "'";
  if (!field.empty()) out += ": field '" + shortText(field) + "'";
  return out;
}

class Reader {
 public:
  Reader(json& result, const std::string& text) : dom_(result, false), text_(text) {}

  bool null() { return dom_.null(); }
  bool boolean(bool b) { return dom_.boolean(b); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& s) {
    if (!frames_.empty() && frames_.back().object) {
      if (frames_.back().key == "name") frames_.back().name = s;
      if (frames_.back().key == "type") frames_.back().type = s;
    }
    return dom_.string(s);
  }
  bool binary(json::binary_t& b) { return dom_.binary(b); }
  bool start_object(size_t n) {
    if (!open(true)) return false;
    return dom_.start_object(n);
  }
  bool key(json::string_t& k) {
    frames_.back().key = k;
    return dom_.key(k);
  }
  bool end_object() {
    frames_.pop_back();
    return dom_.end_object();
  }
  bool start_array(size_t n) {
    if (!open(false)) return false;
    return dom_.start_array(n);
  }
  bool end_array() {
    frames_.pop_back();
    return dom_.end_array();
  }
  bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception& ex) {
    if (error_.empty()) {
      std::string what = ex.id == 406 ? "number too large for a double ('" + shortText(token) + "')"
                                      : "not valid JSON: " + std::string(ex.what());
      error_ = lineAndColumn(text_, position) + ": " + context(frames_) + ": " + what;
    }
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool open(bool object) {
    if (frames_.size() >= kMaxSceneNesting) {
      // The position is where the parser stands: the start of the level that is one too deep.
      error_ = context(frames_) + ": nested deeper than " + std::to_string(kMaxSceneNesting) + " levels";
      return false;
    }
    frames_.push_back({object, {}, {}, {}});
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const std::string& text_;
  std::vector<Frame> frames_;
  std::string error_;
};

}  // namespace

json parseSceneJson(const std::string& text, const std::string& file) {
  json result;
  Reader reader(result, text);
  const bool ok = json::sax_parse(text, &reader);
  if (!ok || !reader.error().empty())
    throw SceneError(file + ": " + (reader.error().empty() ? "not valid JSON" : reader.error()));
  return result;
}

void checkSceneNesting(const json& v, const std::string& where) {
  // Depth first with a stack of its own: the value may be too deep for recursion.
  std::vector<std::pair<const json*, size_t>> stack{{&v, 1}};
  while (!stack.empty()) {
    auto [j, depth] = stack.back();
    stack.pop_back();
    if (!j->is_array() && !j->is_object()) continue;
    if (depth > kMaxSceneNesting)
      throw SceneError(where + ": nested deeper than " + std::to_string(kMaxSceneNesting) + " levels");
    for (const json& e : *j) stack.push_back({&e, depth + 1});
  }
}

std::string describeValue(const json& v) {
  std::string text;
  prefix(v, text, kPrefix + 1);
  if (text.size() > kPrefix) text = text.substr(0, kPrefix) + "...";
  return std::string(kindOf(v)) + " " + text;
}

}  // namespace zl
