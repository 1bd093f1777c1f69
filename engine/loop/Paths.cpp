/*
 * Works out the data and assets directories, with an explicit override ahead of the environment
 * and built-in defaults. The overrides are function-local statics, so they exist whenever they are
 * first asked for.
 */
#include "engine/loop/Paths.hpp"

#include <cstdlib>
#include <filesystem>

#ifndef ZEPHLAN_ASSETS_DIR
#define ZEPHLAN_ASSETS_DIR "assets"
#endif

namespace zl {

namespace {
std::string& dataOverride() {
  static std::string s;
  return s;
}
std::string& assetsOverride() {
  static std::string s;
  return s;
}
}  // namespace

std::string Paths::persistentDataPath() {
  if (!dataOverride().empty()) return dataOverride();
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask; unset and empty variables are
  // passed over alike.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && std::filesystem::path(x).is_absolute())
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = std::filesystem::path(h) / ".local" / "share";
  else
    base = std::filesystem::temp_directory_path();
  auto dir = base / "Zephlan" / "Zephlan";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The result is stored as the override, so later changes to the environment have no effect.
  // Setting an empty path makes the next call work it out again.
  dataOverride() = dir.string();
  return dataOverride();
}

void Paths::setPersistentDataPath(const std::string& p) {
  dataOverride() = p;
  std::error_code ec;
  if (!p.empty()) std::filesystem::create_directories(p, ec);  // a failure shows up when files are written
}

std::string Paths::assetsPath() {
  if (!assetsOverride().empty()) return assetsOverride();
  // Unlike the data path, this isn't stored: the environment is read on each call.
  if (const char* a = std::getenv("ZEPHLAN_ASSETS"); a && *a) return a;
  return ZEPHLAN_ASSETS_DIR;
}

void Paths::setAssetsPath(const std::string& p) { assetsOverride() = p; }

}  // namespace zl
