#pragma once
// The maker's view of the records: the stats as a small HTML page with an SVG chart of the last days, and
// the same figures as JSON. Every text that came from a record is made valid UTF-8 and escaped.
#include <string>

#include "server/RecordStore.hpp"

namespace zephlan::server {

class StatsPage {
 public:
  static std::string html(const Stats& stats, const std::string& backend);
  static std::string json(const Stats& stats, const std::string& backend);
  // An SVG bar chart of loads and flights per day.
  static std::string chartSvg(const Stats& stats);
  // Bytes as UTF-8: each byte of an invalid sequence becomes U+FFFD.
  static std::string validUtf8(const std::string& bytes);
  static std::string escapeHtml(const std::string& bytes);  // validUtf8, then & < > " ' escaped
};

}  // namespace zephlan::server
