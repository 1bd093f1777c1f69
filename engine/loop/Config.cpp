/*
 * Keeps settings as texts in one map that loadFile and set both write, so whichever runs last wins
 * for a key. Numbers are parsed when asked for, not when loaded.
 */
#include "engine/loop/Config.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zl {

std::string Config::get(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

double Config::getNumber(const std::string& key, double fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  try {
    size_t used = 0;
    double d = std::stod(it->second, &used);
    // The whole text must be a number: "12" gives 12, but "12px" stops after 2 of 4 characters and
    // gives the fallback. Empty or out-of-range text throws and ends there too.
    return used == it->second.size() ? d : fallback;
  } catch (...) {
    return fallback;
  }
}

void Config::loadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read settings file '" + path + "'");
  nlohmann::json j;
  try {
    in >> j;
  } catch (const std::exception& e) {
    throw std::runtime_error("settings file '" + path + "': " + e.what());
  }
  if (!j.is_object()) throw std::runtime_error("settings file '" + path + "': not an object of settings");
  for (auto& [k, v] : j.items()) {
    // Lets a file carry a remark, which may be of any JSON type.
    if (k == "comment") continue;
    if (v.is_string())
      values_[k] = v.get<std::string>();
    else if (v.is_number() || v.is_boolean())
      values_[k] = v.dump();
    else
      throw std::runtime_error("settings file '" + path + "': '" + k + "' is not a text or a number");
  }
}

}  // namespace zl
