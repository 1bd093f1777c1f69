#pragma once
// Opening an address in the system browser (World service: world.service<Browser>()). Only http and
// https addresses are opened; anything else is refused with a line in the log, so a setting can never
// start another program.
#include <string>
#include <vector>

namespace zl {

class Browser {
 public:
  virtual ~Browser() = default;
  bool open(const std::string& url);  // false (and logged) when refused or the platform fails
  static bool isWebAddress(const std::string& url);

 protected:
  virtual bool openWebAddress(const std::string& url) = 0;
};

// Keeps the addresses instead of opening them: tests, and headless runs, which have no desktop.
class RecordingBrowser : public Browser {
 public:
  std::vector<std::string> opened;

 protected:
  bool openWebAddress(const std::string& url) override;
};

}  // namespace zl
