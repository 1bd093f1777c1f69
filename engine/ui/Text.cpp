/*
 * Turns a label's alignment name into placement factors in its rect, and registers its scene
 * fields.
 */
#include "engine/ui/Text.hpp"

#include "engine/loop/Log.hpp"

namespace zl {

Vec2 Text::alignmentFactors() const {
  const std::string& a = alignment;
  // -1 marks a half of the name not yet recognised, since valid factors are never negative.
  float y = -1, x = -1;
  std::string rest;
  for (auto [prefix, value] : {std::pair{"Upper", 0.0f}, {"Middle", 0.5f}, {"Lower", 1.0f}})
    if (a.rfind(prefix, 0) == 0) {
      y = value;
      // What follows the prefix must match exactly: "MiddleCenter" gives y 0.5 and leaves
      // "Center", so x is 0.5.
      rest = a.substr(std::string(prefix).size());
    }
  if (rest == "Left")
    x = 0;
  else if (rest == "Center")
    x = 0.5f;
  else if (rest == "Right")
    x = 1;
  if (x < 0 || y < 0) {
    // Remembers the last bad name, so repeated calls do not flood the log.
    if (warnedAlignment_ != a) {
      warnedAlignment_ = a;
      Log::warning("Text '" + object().path() + "': unknown alignment '" + a + "', using UpperLeft");
    }
    return {0, 0};
  }
  return {x, y};
}

void Text::reflect(TypeBuilder<Text>& b) {
  reflectWidget(b);
  b.field("text", &Text::text)
      .field("color", &Text::color)
      .field("fontSize", &Text::fontSize)
      .field("alignment", &Text::alignment)
      .field("wrap", &Text::wrap)
      .field("shadow", &Text::shadow);
}

}  // namespace zl
