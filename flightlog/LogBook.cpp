#include "flightlog/LogBook.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/loop/Log.hpp"

namespace zephlan {

namespace {
// Fields are tab-separated; a file name never holds a tab because this program names the files.
const char* kMagic = "flight";

bool parseFloat(const std::string& s, float* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}
}  // namespace

std::string LogBook::formatLine(const LogBookEntry& e) {
  char nums[160];
  std::snprintf(nums, sizeof nums, "%.1f\t%.1f\t%.1f\t%.1f\t%.2f", e.duration, e.distance, e.maxAltitude,
                e.maxAboveLaunch, e.bestClimb);
  // The trailing marker tells a whole line from one cut short.
  return std::string(kMagic) + "\t" + e.date + "\t" + e.igcFile + "\t" + nums + "\tend";
}

bool LogBook::parseLine(const std::string& line, LogBookEntry* out) {
  std::vector<std::string> f;
  std::stringstream ss(line);
  std::string item;
  while (std::getline(ss, item, '\t')) f.push_back(item);
  if (f.size() != 9 || f[0] != kMagic || f[8] != "end") return false;
  LogBookEntry e;
  e.date = f[1];
  e.igcFile = f[2];
  if (e.date.size() != 10 || e.igcFile.empty()) return false;
  if (!parseFloat(f[3], &e.duration) || !parseFloat(f[4], &e.distance) || !parseFloat(f[5], &e.maxAltitude) ||
      !parseFloat(f[6], &e.maxAboveLaunch) || !parseFloat(f[7], &e.bestClimb))
    return false;
  *out = e;
  return true;
}

bool LogBook::append(const LogBookEntry& e) const {
  // A line cut short by a crash of the program gets its own line break, so the new entry stays whole.
  bool needsBreak = false;
  {
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    if (in && in.tellg() > 0) {
      in.seekg(-1, std::ios::end);
      needsBreak = in.get() != '\n';
    }
  }
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  if (needsBreak) out << "\n";
  out << formatLine(e) << "\n";
  out.flush();
  if (!out) {
    Log::error("Log book: could not write '" + path_ + "'");
    return false;
  }
  return true;
}

std::vector<LogBookEntry> LogBook::read() const {
  std::vector<LogBookEntry> entries;
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    LogBookEntry e;
    if (parseLine(line, &e)) entries.push_back(e);
  }
  return entries;
}

}  // namespace zephlan
