#pragma once
// The application's log: standard error and, once a file is set, a file beside the settings.
#include <functional>
#include <string>

namespace zl {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  // "" closes the file. A file that cannot be opened is said once on standard error; false then.
  static bool setFile(const std::string& path);
  static void setQuiet(bool quiet);  // no standard-error output (tests)
  static void write(LogLevel level, const std::string& message);
  static void info(const std::string& m) { write(LogLevel::Info, m); }
  static void warning(const std::string& m) { write(LogLevel::Warning, m); }
  static void error(const std::string& m) { write(LogLevel::Error, m); }
  static const std::string& lastError();  // last error written, for tests and the status line
  // Also hands every line to `observer` (tests that check what was logged); an empty function stops it.
  static void setObserver(std::function<void(LogLevel, const std::string&)> observer);
};

}  // namespace zl
