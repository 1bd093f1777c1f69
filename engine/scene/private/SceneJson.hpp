#pragma once
// Reading scene and template JSON safely: a parse that names the file, line, object and field of a
// bad token and stops at a nesting depth no scene needs, a depth check for values built in memory,
// and short descriptions of values for error messages (never a whole value: it may be huge or so
// deep that writing it out would overflow the stack).
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace zl {

// Deeper nesting than this is refused (the shipped scenes and templates stay under 20 levels).
inline constexpr size_t kMaxSceneNesting = 256;

// Parses `text` read from `file`; throws SceneError naming the file, the line and column, and the
// object and field the parser was in (a number too large for a double, a syntax error, too deep).
nlohmann::json parseSceneJson(const std::string& text, const std::string& file);

// Throws SceneError (`where`: nested deeper than kMaxSceneNesting levels) for a value built in memory.
void checkSceneNesting(const nlohmann::json& v, const std::string& where);

// The value's kind and the start of its text, e.g. "an array [[[[[[[[..." or "a number 5".
std::string describeValue(const nlohmann::json& v);

}  // namespace zl
