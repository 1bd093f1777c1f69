#pragma once
// What the window tests share: a folder of the test's own with the runtime made ready, the options of a
// run in a 640x360 window at a fixed 1/60 s frame time, and reading the pictures such a run takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/platform/Image.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"

namespace windowtest {

using zl::Color;
using zl::Image;

constexpr int kW = 640, kH = 360;

// `name` under the test's temporary folder, with a quiet log, the data directory in it and every type
// registered, so no settings of the machine's user reach the run.
inline std::filesystem::path prepare(const std::string& name) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::create_directories(dir);
  zl::Log::setQuiet(true);
  zl::Paths::setPersistentDataPath((dir / "data").string());
  zephlan::registerAllTypes();
  return dir;
}

// Where a test keeps its pictures: $ZEPHLAN_SHOTS when set (to look at them afterwards), else `dir`.
inline std::filesystem::path shotsFolder(const std::filesystem::path& dir) {
  const char* keep = std::getenv("ZEPHLAN_SHOTS");
  const std::filesystem::path shots = keep && *keep ? std::filesystem::path(keep) : dir;
  std::filesystem::create_directories(shots);
  return shots;
}

// A window of kW x kH, each frame 1/60 s of simulated time.
inline zephlan::RunOptions windowRun() {
  zephlan::RunOptions opt;
  opt.width = kW;
  opt.height = kH;
  opt.frameTime = 1.0 / 60;
  opt.frameTimeGiven = true;
  return opt;
}

// The picture, or an empty one (width 0) when it is missing.
inline Image loadPng(const std::string& path) {
  Image img;
  Image::loadPng(path, img);
  return img;
}

// Share of the pixels in [x0, x1) x [y0, y1) (y from the top) that pass `test`.
inline float share(const Image& img, int x0, int y0, int x1, int y1, const std::function<bool(Color)>& test) {
  int in = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if (test(img.pixel(x, y))) ++in;
  return all ? static_cast<float>(in) / all : 0;
}

inline bool skyLike(Color c) { return c.b > 0.6f && c.b > c.r + 0.15f && c.b > c.g + 0.05f; }
// Green meadows and forest, or the tan and sage of the dry slopes: never the sky, the haze or a canopy.
inline bool terrainLike(Color c) { return c.g > c.b + 0.05f && c.g >= c.r * 0.8f; }
inline bool textLike(Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; }  // the white labels
inline bool darkLike(Color c) { return c.r + c.g + c.b < 0.9f; }                     // canopy, lines, pilot

}  // namespace windowtest
