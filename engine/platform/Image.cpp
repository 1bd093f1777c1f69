/*
 * Reads single pixels and area means out of a tightly packed RGBA8 buffer, and carries that buffer
 * to and from PNG files through stb.
 */
#include "engine/platform/Image.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>

#include "engine/loop/Log.hpp"

namespace zl {

Color Image::pixel(int x, int y) const {
  // The inner max keeps the upper bound from falling below 0 for an empty picture, which
  // std::clamp does not allow.
  x = std::clamp(x, 0, std::max(width - 1, 0));
  y = std::clamp(y, 0, std::max(height - 1, 0));
  if (rgba.empty()) return {};
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Color Image::average(int x0, int y0, int x1, int y1) const {
  double s[4] = {0, 0, 0, 0};
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      for (int k = 0; k < 4; ++k) s[k] += p[k];
      ++n;
    }
  // A rectangle that is empty or wholly outside the picture has no pixels to divide by.
  if (n == 0) return {};
  return {static_cast<float>(s[0] / n / 255), static_cast<float>(s[1] / n / 255), static_cast<float>(s[2] / n / 255),
          static_cast<float>(s[3] / n / 255)};
}

bool Image::savePng(const std::string& path) const {
  if (width <= 0 || height <= 0 || !stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    Log::error("picture: could not write " + path);
    return false;
  }
  Log::info("picture written: " + path);
  return true;
}

bool Image::loadPng(const std::string& path, Image& out) {
  int w = 0, h = 0, n = 0;
  // The 4 makes stb expand any picture to RGBA; n receives the file's own channel count, which is
  // not needed. On failure `out` keeps what it held.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace zl
