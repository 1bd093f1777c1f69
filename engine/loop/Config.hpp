#pragma once
// The build's settings: named texts such as the server address or a page's address, read from a settings
// file and overridden from the command line. A World service (world.service<Config>()); absent keys give
// the caller's fallback.
#include <map>
#include <string>

namespace zl {

class Config {
 public:
  std::string get(const std::string& key, const std::string& fallback = {}) const;
  double getNumber(const std::string& key, double fallback) const;  // fallback when absent or not a number
  bool has(const std::string& key) const { return values_.count(key) > 0; }
  void set(const std::string& key, std::string value) { values_[key] = std::move(value); }
  // Reads a JSON object of texts (and numbers, kept as their text); throws std::runtime_error naming the
  // file on a read or format error. Keys already set are replaced.
  void loadFile(const std::string& path);
  const std::map<std::string, std::string>& values() const { return values_; }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace zl
