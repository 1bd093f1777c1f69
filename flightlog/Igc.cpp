/*
 * Turns flight data into IGC text lines and reads such text back. The writers build fixed-width
 * fields from small helpers and leave the CR LF to the caller. parseIgc() walks the text line by
 * line, checks the length and digits of a field before converting it, and stops at the first
 * fault. Writer and reader share the B record's column layout, so a change of width in angle() or
 * altitude() has to be matched in the reader's offsets.
 */
#include "flightlog/Igc.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zephlan {

namespace {

// IGC files are ASCII; a name from a settings file may hold anything, including line breaks.
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  return out.empty() ? "NIL" : out;
}

// Degrees as whole degrees and minutes with three decimals, rounded to the nearest thousandth of a minute.
std::string angle(double degrees, int degreeDigits, char positive, char negative) {
  const char hemisphere = degrees < 0 ? negative : positive;
  // Rounding the whole angle before splitting it lets minutes carry into degrees: 43.999999
  // becomes 2640000 thousandths, written "4400000N" and not with 60 minutes. For -114.36 the total
  // is 6861600, which gives 114 degrees and 21600, so "11421600W".
  long milliMinutes = std::lround(std::fabs(degrees) * 60000.0);
  const long whole = milliMinutes / 60000;
  milliMinutes -= whole * 60000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%0*ld%05ld%c", degreeDigits, whole, milliMinutes, hemisphere);
  return buf;
}

// Always five characters, to keep the B record's length: -12 becomes "-0012". Values beyond -9999
// or 99999 are held at those limits.
std::string altitude(int metres) {
  char buf[8];
  if (metres < 0) {
    std::snprintf(buf, sizeof buf, "-%04d", std::min(-metres, 9999));
  } else {
    std::snprintf(buf, sizeof buf, "%05d", std::min(metres, 99999));
  }
  return buf;
}

bool digits(const std::string& s, size_t from, size_t count) {
  // Tested before any character is read, so a line that is too short counts as not digits.
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Callers check the same range with digits() first, so no sign, space or missing character gets
// here.
int number(const std::string& s, size_t from, size_t count) { return std::atoi(s.substr(from, count).c_str()); }

bool parseAltitude(const std::string& s, size_t from, int* out) {
  // Expects the caller to have checked the line length, as this reads s[from] directly. A minus
  // sign takes the place of the first digit.
  if (s[from] == '-') {
    if (!digits(s, from + 1, 4)) return false;
    *out = -number(s, from + 1, 4);
    return true;
  }
  if (!digits(s, from, 5)) return false;
  *out = number(s, from, 5);
  return true;
}

}  // namespace

// The letters XZL and SIM also appear in the file names that FlightRecorder builds.
std::string igcARecord() { return "AXZLSIMZephlan paragliding simulator"; }

std::vector<std::string> igcHRecords(const IgcHeader& h) {
  char date[32];
  // Year and flight number are cut to two digits. The reader adds 2000 to the year, so only 2000
  // to 2099 survive a round trip.
  std::snprintf(date, sizeof date, "HFDTEDATE:%02d%02d%02d,%02d", h.day, h.month, h.year % 100, h.flightOfDay % 100);
  return {date,
          "HFPLTPILOTINCHARGE:" + printable(h.pilot),
          "HFCM2CREW2:NIL",
          "HFGTYGLIDERTYPE:" + printable(h.gliderType),
          "HFGIDGLIDERID:NIL",
          "HFDTMGPSDATUM:WGS-1984",
          "HFRFWFIRMWAREVERSION:" + printable(h.firmware),
          "HFRHWHARDWAREVERSION:Zephlan simulator",
          "HFFTYFRTYPE:Zephlan,Paragliding simulator",
          "HFGPSRECEIVER:Simulated",
          "HFPRSPRESSALTSENSOR:Simulated,ISA",
          "HFALGALTGPS:GEO",
          "HFALPALTPRESSURE:ISA",
          "HFSITSITE:" + printable(h.site),
          "HFTZNTIMEZONE:0"};
}

std::string igcBRecord(const IgcFix& f) {
  // The second modulo brings negative input into range: -1 becomes 86399, written as 235959.
  const int s = ((f.secondOfDay % 86400) + 86400) % 86400;
  char time[8];
  std::snprintf(time, sizeof time, "%02d%02d%02d", s / 3600, s / 60 % 60, s % 60);
  // The parts add up to the 35 characters the reader demands: 1 for the letter, 6 time, 8
  // latitude, 9 longitude, 1 validity and twice 5 for the altitudes.
  return std::string("B") + time + angle(f.position.latitude, 2, 'N', 'S') + angle(f.position.longitude, 3, 'E', 'W') +
         (f.valid ? 'A' : 'V') + altitude(f.pressureAltitude) + altitude(f.gnssAltitude);
}

std::optional<IgcFlight> parseIgc(const std::string& text, std::string* error) {
  IgcFlight flight;
  // Returns the empty result itself, so each check can report and leave in one statement.
  auto fail = [&](int line, const std::string& what) -> std::optional<IgcFlight> {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  size_t pos = 0;
  int lineNo = 0;
  bool sawA = false, sawDate = false;
  while (pos < text.size()) {
    ++lineNo;
    const size_t end = text.find("\r\n", pos);
    // This applies to the last line too, so a file cut off in the middle of a record is refused.
    if (end == std::string::npos) return fail(lineNo, "does not end in CR LF");
    const std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    if (line.find_first_of("\r\n") != std::string::npos) return fail(lineNo, "holds a bare CR or LF");
    if (line.empty()) return fail(lineNo, "is empty");
    for (unsigned char c : line)
      if (c < 0x20 || c >= 0x7f) return fail(lineNo, "holds a byte that is not printable ASCII");
    if (lineNo == 1) {
      // Only the first line may be an A record; a later one reaches the default case and is
      // refused as unknown.
      if (line[0] != 'A' || line.size() < 4) return fail(lineNo, "the first record must be an A record");
      sawA = true;
      continue;
    }
    switch (line[0]) {
      case 'H': {
        if (line.size() < 5 || (line[1] != 'F' && line[1] != 'O' && line[1] != 'P'))
          return fail(lineNo, "H record without its source and code");
        if (line.compare(2, 3, "DTE") == 0) {
          // Accepts the long form, with digits after "HFDTEDATE:" at column 10, and the short form
          // "HFDTE", with digits at column 5.
          size_t at = line.compare(0, 10, "HFDTEDATE:") == 0 ? 10 : 5;
          if (!digits(line, at, 6)) return fail(lineNo, "date is not DDMMYY");
          flight.header.day = number(line, at, 2);
          flight.header.month = number(line, at + 2, 2);
          flight.header.year = 2000 + number(line, at + 4, 2);
          if (flight.header.day < 1 || flight.header.day > 31 || flight.header.month < 1 || flight.header.month > 12)
            return fail(lineNo, "date out of range");
          if (line.size() > at + 6) {
            // The flight number may be absent, but anything after the date must be a comma and
            // exactly two digits. digits() also checks the length before the digits are used.
            if (line[at + 6] != ',' || !digits(line, at + 7, 2) || line.size() != at + 9)
              return fail(lineNo, "flight number is not ,NN");
            flight.header.flightOfDay = number(line, at + 7, 2);
          }
          sawDate = true;
        } else {
          const size_t colon = line.find(':');
          // The value is all text after the first colon, so later colons stay in it; without a
          // colon it is empty. Codes other than the four below are accepted but not kept.
          const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
          if (line.compare(2, 3, "PLT") == 0) flight.header.pilot = value;
          if (line.compare(2, 3, "GTY") == 0) flight.header.gliderType = value;
          if (line.compare(2, 3, "SIT") == 0) flight.header.site = value;
          if (line.compare(2, 3, "RFW") == 0) flight.header.firmware = value;
        }
        break;
      }
      case 'B': {
        // Checked first because the fixed columns below are read without further length tests:
        // latitude starts at 7, longitude at 15, validity is at 24, and the altitudes start at 25
        // and 30.
        if (line.size() != 35) return fail(lineNo, "B record is not 35 characters");
        if (!digits(line, 1, 6) || !digits(line, 7, 7) || !digits(line, 15, 8))
          return fail(lineNo, "B record time or position is not digits");
        const int hh = number(line, 1, 2), mm = number(line, 3, 2), ss = number(line, 5, 2);
        if (hh > 23 || mm > 59 || ss > 59) return fail(lineNo, "B record time out of range");
        const int latMin = number(line, 9, 5), lonMin = number(line, 18, 5);
        // Minutes are in thousandths, so 60000 would be a full degree.
        if (latMin >= 60000 || lonMin >= 60000) return fail(lineNo, "minutes of 60 or more");
        if (line[14] != 'N' && line[14] != 'S') return fail(lineNo, "latitude hemisphere is not N or S");
        if (line[23] != 'E' && line[23] != 'W') return fail(lineNo, "longitude hemisphere is not E or W");
        if (line[24] != 'A' && line[24] != 'V') return fail(lineNo, "fix validity is not A or V");
        IgcFix f;
        if (!parseAltitude(line, 25, &f.pressureAltitude) || !parseAltitude(line, 30, &f.gnssAltitude))
          return fail(lineNo, "altitude is not five digits");
        f.secondOfDay = hh * 3600 + mm * 60 + ss;
        // For "4340800N" this is 43 + 40800 / 60000 = 43.68. The sign is applied to the sum, so
        // that minutes count away from zero in the south and west as well.
        f.position.latitude = (number(line, 7, 2) + latMin / 60000.0) * (line[14] == 'S' ? -1 : 1);
        f.position.longitude = (number(line, 15, 3) + lonMin / 60000.0) * (line[23] == 'W' ? -1 : 1);
        // The B record has no separate field for position.height, so it is filled from the GNSS
        // altitude.
        f.position.height = f.gnssAltitude;
        f.valid = line[24] == 'A';
        flight.fixes.push_back(f);
        break;
      }
      // These records are recognised by their letter only; their content is neither checked nor
      // kept.
      case 'G':
      case 'L':
      case 'I':
      case 'J':
      case 'C':
      case 'E':
      case 'F':
      case 'K':
        break;
      default:
        return fail(lineNo, std::string("unknown record type '") + line[0] + "'");
    }
  }
  // Reached only for empty text, since any other first line has either set sawA or already failed.
  if (!sawA) return fail(0, "the file is empty");
  // B records hold only a time of day, so without a date the fixes could not be placed on a
  // calendar.
  if (!sawDate) return fail(lineNo, "no HFDTE date record");
  return flight;
}

}  // namespace zephlan
