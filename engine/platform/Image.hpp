#pragma once
// An RGBA8 picture, rows from the top; screenshots and tests read pixels from it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/MathTypes.hpp"

namespace zl {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, top row first

  Color pixel(int x, int y) const;                           // 0-1 per channel; (0, 0) is the top left
  Color average(int x0, int y0, int x1, int y1) const;       // mean over [x0, x1) x [y0, y1)
  bool savePng(const std::string& path) const;               // false (and a log line) if it could not be written
  static bool loadPng(const std::string& path, Image& out);  // false when the file is missing or not a picture
};

}  // namespace zl
