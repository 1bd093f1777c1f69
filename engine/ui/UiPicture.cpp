#include "engine/ui/UiPicture.hpp"

namespace zl {

void UiPicture::setPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) {
    width = height = 0;
    rgba.clear();
  }
  width_ = width;
  height_ = height;
  rgba_ = std::move(rgba);
  // Unique across widgets, so a painter keying textures by widget never mistakes a new one for an old one.
  static uint64_t lastRevision = 0;
  revision_ = ++lastRevision;
}

void UiPicture::reflect(TypeBuilder<UiPicture>& b) {
  reflectWidget(b);
  b.field("color", &UiPicture::color);
}

}  // namespace zl
