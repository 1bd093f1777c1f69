/*
 * Sends each message to standard error, the log file and an observer, as far as each is in use.
 * All calls share one state, which has no lock of its own.
 */
#include "engine/loop/Log.hpp"

#include <cstdio>
#include <fstream>
#include <memory>

namespace zl {

namespace {
struct LogState {
  std::unique_ptr<std::ofstream> file;
  bool quiet = false;
  std::string lastError;
  std::function<void(LogLevel, const std::string&)> observer;
  std::string unopened;  // the log file that could not be opened, said once
};
// Built on first use, so logging works even from another file's static initialisers.
LogState& state() {
  static LogState s;
  return s;
}
const char* prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "";
}
}  // namespace

bool Log::setFile(const std::string& path) {
  auto& s = state();
  // The old file is closed first, so after a failed open no file is in use.
  s.file.reset();
  if (path.empty()) return true;
  s.file = std::make_unique<std::ofstream>(path, std::ios::app);
  if (*s.file) {
    // Forgetting the failed path lets a later failure of the same file be reported again.
    s.unopened.clear();
    return true;
  }
  s.file.reset();
  // Otherwise the log would vanish without a word; said once, however often the same file is set.
  if (s.unopened != path && !s.quiet)
    std::fprintf(stderr, "[warning] cannot open the log file '%s'; the log goes to standard error only\n",
                 path.c_str());
  s.unopened = path;
  return false;
}

void Log::setQuiet(bool quiet) { state().quiet = quiet; }

void Log::write(LogLevel level, const std::string& m) {
  auto& s = state();
  // Set before the observer runs, so an observer that asks for lastError gets this message. Quiet
  // mode silences standard error only, not the observer or the file.
  if (level == LogLevel::Error) s.lastError = m;
  if (s.observer) s.observer(level, m);
  if (!s.quiet) std::fprintf(stderr, "[%s] %s\n", prefix(level), m.c_str());
  if (s.file) {
    *s.file << '[' << prefix(level) << "] " << m << '\n';
    // Flushed line by line so the last messages survive a crash.
    s.file->flush();
  }
}

void Log::setObserver(std::function<void(LogLevel, const std::string&)> observer) {
  state().observer = std::move(observer);
}

const std::string& Log::lastError() { return state().lastError; }

}  // namespace zl
