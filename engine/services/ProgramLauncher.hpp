#pragma once
// Starts this program again as a process of its own with the given options (a replay in its own window
// while the home screen stays). World service: world.service<ProgramLauncher>(). The options are passed as
// they are, never through a shell.
#include <string>
#include <vector>

namespace zl {

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  virtual bool launch(const std::vector<std::string>& options) = 0;  // false (and logged) when it cannot start
};

// This executable, found through /proc/self/exe.
class ProcessLauncher : public ProgramLauncher {
 public:
  bool launch(const std::vector<std::string>& options) override;
};

// Keeps what it was asked to start: tests and headless runs.
class RecordingLauncher : public ProgramLauncher {
 public:
  std::vector<std::vector<std::string>> launched;
  bool launch(const std::vector<std::string>& options) override {
    launched.push_back(options);
    return true;
  }
};

}  // namespace zl
