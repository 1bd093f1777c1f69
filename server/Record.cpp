/*
 * Turns a posted form into a Record and defines the names, tables and number format that go with
 * it. recordFields is the shared key: a field's position there is its position in Record::values,
 * which both fromForm and value rely on. fromForm leaves the arrival time and sender's address
 * empty for the caller to fill in.
 */
#include "server/Record.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "server/FormBody.hpp"

namespace zephlan::server {

// The lists are built once and live until the program ends, so references to them may be kept. Any
// kind other than Loading gets the flight list.
const std::vector<RecordField>& recordFields(RecordKind kind) {
  static const std::vector<RecordField> loading = {
      {"userId", "user_id"}, {"userName", "user_name"},           {"platform", "platform"},
      {"store", "store"},    {"versionNumber", "version_number"}, {"graphicSettings", "graphic_settings"},
  };
  static const std::vector<RecordField> flight = {
      {"userId", "user_id"},
      {"userName", "user_name"},
      {"platform", "platform"},
      {"store", "store"},
      {"flightMethod", "flight_method"},
      {"levelPlayed", "level_played"},
      {"timeInGame", "time_in_game"},
      {"versionNumber", "version_number"},
      {"score", "score"},
      {"distanceTraveled", "distance_traveled"},
      {"frameRate", "frame_rate"},
  };
  return kind == RecordKind::Loading ? loading : flight;
}

const char* recordTable(RecordKind kind) { return kind == RecordKind::Loading ? "loading_records" : "flight_records"; }

const char* recordKindName(RecordKind kind) { return kind == RecordKind::Loading ? "loading" : "flight"; }

// The reference points into this record and lasts no longer than its values. Checking both sizes
// makes a record that was never filled throw instead of reading past the end.
const std::string& Record::value(std::string_view formName) const {
  const auto& fields = recordFields(kind);
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i)
    if (formName == fields[i].formName) return values[i];
  throw std::out_of_range("no field '" + std::string(formName) + "' in a " + recordKindName(kind) + " record");
}

Record Record::fromForm(RecordKind kind, std::string_view body) {
  const auto& names = recordFields(kind);
  Record r;
  r.kind = kind;
  r.values.resize(names.size());
  std::vector<bool> seen(names.size(), false);
  for (auto& f : FormBody::decode(body)) {
    size_t i = 0;
    while (i < names.size() && f.name != names[i].formName) ++i;
    // An undefined field is kept in its encoded form, so joining with "&" stays unambiguous even
    // if its value contains one. Such fields may repeat: "x=1&x=2" is kept whole.
    if (i == names.size()) {
      if (!r.extra.empty()) r.extra += '&';
      r.extra.append(f.raw);
      continue;
    }
    // A separate flag is needed because an empty value is legal: "score=" counts as given, and a
    // second "score=5" is still refused.
    if (seen[i]) throw FormError(std::string("field '") + names[i].formName + "' given twice");
    seen[i] = true;
    r.values[i] = std::move(f.value);
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (!seen[i]) throw FormError(std::string("field '") + names[i].formName + "' missing");
  return r;
}

// For "-0,25" the sign is taken off, the whole part is "0" and the fraction adds 2 * 0.1 + 5 *
// 0.01, giving -0.25.
std::optional<double> parseDeviceNumber(std::string_view t) {
  if (t.empty() || t.size() > 64) return std::nullopt;
  bool negative = false;
  if (t.front() == '-') {
    negative = true;
    t.remove_prefix(1);
  }
  // Only the last separator is split off, so in "1.234,5" the whole part is "1.234" and its "."
  // fails the digit check. A single separator always counts as decimal: "1,234" is 1.234.
  size_t sep = t.find_last_of(".,");
  std::string_view whole = sep == std::string_view::npos ? t : t.substr(0, sep);
  std::string_view frac = sep == std::string_view::npos ? std::string_view() : t.substr(sep + 1);
  // One side may be empty, so "5." and ".5" are numbers, but "-" or "," alone is not.
  if (whole.empty() && frac.empty()) return std::nullopt;
  double v = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  double scale = 0.1;
  for (char c : frac) {
    if (c < '0' || c > '9') return std::nullopt;
    v += (c - '0') * scale;
    scale /= 10;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

std::string utcNowIso8601() {
  using namespace std::chrono;
  auto now = system_clock::now();
  // Seconds and milliseconds come from one clock reading, so they cannot disagree: 1500 ms gives
  // second 1 and ".500". The fixed-width date in front is what dayOf cuts off.
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace zephlan::server
