#pragma once
// The IGC flight-recorder file format: the records this simulator writes (A, H, B) and a strict reader of
// their layout, which the log book and the tests use to read flights back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Zephlan.hpp"
#include "flightlog/Geodesy.hpp"

namespace zephlan {

struct IgcHeader {
  int year = 2000, month = 1, day = 1;  // UTC date of the first fix
  int flightOfDay = 1;
  std::string pilot;
  std::string gliderType;
  std::string site;
  std::string firmware;  // this program's version
};

struct IgcFix {
  int secondOfDay = 0;  // UTC, 0-86399
  GeoPoint position;
  bool valid = true;         // 'A' 3-D fix, 'V' otherwise
  int pressureAltitude = 0;  // metres, ISA
  int gnssAltitude = 0;      // metres
};

// Lines without their CR LF; every text field is reduced to printable ASCII first.
std::string igcARecord();
std::vector<std::string> igcHRecords(const IgcHeader& h);
std::string igcBRecord(const IgcFix& f);

struct IgcFlight {
  IgcHeader header;
  std::vector<IgcFix> fixes;
};

// Reads a whole file's text. Every line must end in CR LF and match the layout of its record type;
// the first fault is reported as "line N: what" in `error` and nothing is returned.
std::optional<IgcFlight> parseIgc(const std::string& text, std::string* error = nullptr);

}  // namespace zephlan
