#pragma once
// A text label: components write `text` and `color` directly. Lines break at "\n" and, with `wrap`,
// at the rect's width; the block is placed in the rect by `alignment`.
#include <string>

#include "engine/ui/Widget.hpp"

namespace zl {

class Text : public Widget {
 public:
  Text() { raycastTarget = false; }  // labels never block the flight controls unless asked to

  std::string text;
  Color color{1, 1, 1, 1};
  float fontSize = 24;                  // canvas units
  std::string alignment = "UpperLeft";  // Upper|Middle|Lower + Left|Center|Right, e.g. "MiddleCenter"
  bool wrap = true;
  bool shadow = false;  // a dark copy one unit down-right, for text over the sky

  // Where the text block sits in its rect: x 0 left .. 1 right, y 0 top .. 1 bottom. Unknown names
  // give upper left (and a warning in the log once per label).
  Vec2 alignmentFactors() const;

  static void reflect(TypeBuilder<Text>& b);

 private:
  mutable std::string warnedAlignment_;
};

}  // namespace zl
