#pragma once
// The pilot's log book: one line per flight in a text file beside the flights, appended when a flight
// ends. Reading skips a line that a crash of the program left cut short.
#include <string>
#include <vector>

#include "core/Zephlan.hpp"

namespace zephlan {

struct LogBookEntry {
  std::string date;       // "YYYY-MM-DD", UTC
  std::string igcFile;    // file name in the flights folder
  float duration = 0;     // s
  float distance = 0;     // m, along the track
  float maxAltitude = 0;  // m above sea level
  float maxAboveLaunch = 0;
  float bestClimb = 0;  // m/s, best 20 s mean
};

class LogBook {
 public:
  explicit LogBook(std::string path) : path_(std::move(path)) {}

  bool append(const LogBookEntry& e) const;  // false (and a log line) when the file cannot be written
  std::vector<LogBookEntry> read() const;    // oldest first; a missing file is an empty book

  static std::string formatLine(const LogBookEntry& e);
  static bool parseLine(const std::string& line, LogBookEntry* out);

 private:
  std::string path_;
};

}  // namespace zephlan
