#pragma once
// Where the application keeps its files: the persistent data directory (XDG on Linux) and the assets.
#include <string>

namespace zl {

class Paths {
 public:
  // $XDG_DATA_HOME/<company>/<app>, else ~/.local/share/<company>/<app>; created when missing.
  static std::string persistentDataPath();
  static void setPersistentDataPath(const std::string& path);  // override (tests, --data-dir)
  static std::string assetsPath();
  static void setAssetsPath(const std::string& path);
};

}  // namespace zl
