#include "core/GlobalVariables.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

namespace {

#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

// Whole file as lines: LF, CR LF and a lone CR all end a line, a UTF-8 byte-order mark at the start
// is skipped, and text after the last line end counts as a line only when it is not empty.
std::optional<std::vector<std::string>> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = ss.str();
  size_t i = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  std::vector<std::string> lines;
  std::string cur;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(std::move(cur));
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

// The file the settings really live in: links are followed (a relative link from its own folder),
// so saving updates the link's target and the link stays a link.
std::filesystem::path followLinks(const std::filesystem::path& path, std::string& err) {
  namespace fs = std::filesystem;
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    fs::path target = fs::read_symlink(p, ec);
    if (ec) {
      err = "cannot read the link '" + p.string() + "': " + ec.message();
      return {};
    }
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  err = "too many links from '" + path.string() + "'";
  return {};
}

// A file the user made read-only (no write permission for its owner, or one this process may not
// write) is theirs to keep: it is never replaced.
bool readOnly(const std::filesystem::path& p) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto st = fs::status(p, ec);
  if (ec || !fs::exists(st)) return false;
  if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) return true;
  std::ofstream probe(p, std::ios::binary | std::ios::app);  // opens without changing the file
  return !probe;
}

// Writes beside the target (the link's target for a link, in its own folder) and renames over it,
// so a failed or interrupted write never leaves a half-written settings file behind. The new file
// keeps the old one's permissions. Returns an error text, empty on success.
std::string writeLines(const std::string& path, const std::vector<std::string>& lines) {
  namespace fs = std::filesystem;
  std::string err;
  const fs::path target = followLinks(path, err);
  if (!err.empty()) return err;
  if (readOnly(target)) return "'" + target.string() + "' is read-only";
  const std::string tmp = target.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot create '" + tmp + "'";
    for (auto& l : lines) out << l << kLineEnd;
    out.flush();
    if (!out) {
      out.close();
      std::remove(tmp.c_str());
      return "cannot write '" + tmp + "'";
    }
  }
  std::error_code ec;
  if (auto st = fs::status(target, ec); !ec && fs::exists(st)) fs::permissions(tmp, st.permissions(), ec);
  ec.clear();
  fs::rename(tmp, target, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return "cannot replace '" + target.string() + "': " + ec.message();
  }
  return {};
}

}  // namespace

void GlobalVariables::onCreate() {
  world().keepAcrossLoads(&object());
  // The separator is part of the saved file's name on every platform, so earlier runs' files are found.
  settingsFilePath = Paths::persistentDataPath() + kSettingsFileSuffix;
  settings_Graphics = "graphics=medium";
  settings_Units = "units=imperial";
  openSettingsFile();
}

void GlobalVariables::onUpdate() { units_IsMetric = !(settings_Units == "units=imperial"); }

void GlobalVariables::openSettingsFile() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(settingsFilePath, ec)) {
    createNewSettingsFile();
    return;
  }
  auto lines = readLines(settingsFilePath);
  if (!lines) {
    Log::error("Settings file '" + settingsFilePath + "' cannot be read; keeping the default settings");
    return;
  }
  // A missing line reads as empty and replaces the default, as the file says.
  settings_Graphics = lines->size() > 0 ? (*lines)[0] : std::string();
  settings_Units = lines->size() > 1 ? (*lines)[1] : std::string();
  if (lines->size() < 2) createNewSettingsFile();
}

bool GlobalVariables::createNewSettingsFile() {
  std::string err = writeLines(settingsFilePath, {settings_Graphics, settings_Units});
  if (!err.empty()) {
    Log::error("Settings file not created: " + err);
    return false;
  }
  return true;
}

bool GlobalVariables::updateSettingsFile() {
  auto lines = readLines(settingsFilePath);
  if (!lines) {
    Log::error("Settings not saved: cannot read '" + settingsFilePath + "'");
    return false;
  }
  if (lines->size() < 2) {
    Log::error("Settings not saved: '" + settingsFilePath + "' holds fewer than two lines");
    return false;
  }
  (*lines)[0] = settings_Graphics;
  (*lines)[1] = settings_Units;
  std::string err = writeLines(settingsFilePath, *lines);
  if (!err.empty()) {
    Log::error("Settings not saved: " + err);
    return false;
  }
  return true;
}

void GlobalVariables::reflect(TypeBuilder<GlobalVariables>& t) {
  t.field("versionNum", &GlobalVariables::versionNum)
      .field("platform_IsPC", &GlobalVariables::platform_IsPC)
      .field("platform_IsMobile", &GlobalVariables::platform_IsMobile)
      .field("store_GooglePlay", &GlobalVariables::store_GooglePlay)
      .field("userId", &GlobalVariables::userId)
      .field("userName", &GlobalVariables::userName)
      .field("settingsFilePath", &GlobalVariables::settingsFilePath)
      .field("settings_Graphics", &GlobalVariables::settings_Graphics)
      .field("settings_Units", &GlobalVariables::settings_Units)
      .field("units_IsMetric", &GlobalVariables::units_IsMetric);
}

}  // namespace zephlan
