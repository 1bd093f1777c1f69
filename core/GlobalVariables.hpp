#pragma once
// Shared state of the whole run: build version and platform flags, the signed-in player and the two
// settings lines, kept in a small text file between runs. Lives on the "globalVariables" object.
#include <string>

#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class GlobalVariables : public Component {
 public:
  // Appended to the persistent data path as it stands (the file name holds the separator).
  static constexpr const char* kSettingsFileSuffix = "\\mainSettings.txt";

  std::string versionNum;          // the build's version text (scene data)
  bool platform_IsPC = false;      // desktop build (scene data)
  bool platform_IsMobile = false;  // phone and tablet build (scene data)
  bool store_GooglePlay = false;   // distributed through Google Play (scene data)
  std::string userId;              // signed-in player's id, written by the sign-in
  std::string userName;            // signed-in player's display name, written by the sign-in
  std::string settingsFilePath;    // data dir + "\mainSettings.txt", built on creation
  std::string settings_Graphics;   // whole line, e.g. "graphics=medium"
  std::string settings_Units;      // whole line, "units=imperial" or "units=metric"
  bool units_IsMetric = false;     // each frame: settings_Units is not exactly "units=imperial"

  void onCreate() override;
  void onUpdate() override;

  // Both writes replace the file atomically; a read-only file is never replaced (the save fails),
  // and a symbolic link is followed, so its target is updated and the link stays.
  // Creates or truncates the file and writes the two current lines. False (and logged) on failure.
  bool createNewSettingsFile();
  // Rewrites lines 1 and 2 of the existing file, keeping later lines. False (and logged) when the file
  // is missing, has fewer than two lines or cannot be written; the settings stay in force in memory.
  bool updateSettingsFile();

  static void reflect(TypeBuilder<GlobalVariables>& t);

 private:
  void openSettingsFile();
};

}  // namespace zephlan
