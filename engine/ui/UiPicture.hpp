#pragma once
// A picture made at run time (a chart, a map), drawn stretched over the widget's rect and tinted by
// `color`. Scene type "Picture"; the pixels come from code, never from scene data.
#include <cstdint>
#include <vector>

#include "engine/ui/Widget.hpp"

namespace zl {

class UiPicture : public Widget {
 public:
  UiPicture() { raycastTarget = false; }

  Color color{1, 1, 1, 1};

  // RGBA8 rows from the top; replaces the picture (painters upload it again when `revision` moves).
  void setPixels(int width, int height, std::vector<uint8_t> rgba);
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return rgba_; }
  uint64_t revision() const { return revision_; }

  static void reflect(TypeBuilder<UiPicture>& b);

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> rgba_;
  uint64_t revision_ = 0;
};

}  // namespace zl
