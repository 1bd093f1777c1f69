// The IGC records as flight-analysis programs read them, and the strict reader that checks their layout.
#include <gtest/gtest.h>

#include "flightlog/Igc.hpp"

using namespace zephlan;

namespace {

// Ends every line, the last one too, with the CR LF that the reader insists on. The "LF only" case
// therefore builds its text by hand.
std::string file(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

TEST(Igc, BRecordFieldsHaveTheirWidthsHemispheresAndPadding) {
  struct Case {
    double lat, lon;
    int second, pressure, gnss;
    bool valid;
    // Worked through for the first row: 0.68 degrees is 40.800 minutes, giving 4340800N, and 0.36
    // is 21.600, giving 11421600W. In the last row the west sign survives though its digits round
    // to zero, -12 is padded to -0012, and 100000 is held at 99999 to fit five digits.
    const char* expected;
  } cases[] = {
      {43.68, -114.36, 13 * 3600 + 5 * 60 + 9, 2290, 2291, true, "B1305094340800N11421600WA0229002291"},
      {-0.5, 7.25, 0, 5, 0, false, "B0000000030000S00715000EV0000500000"},
      // Rounding to a thousandth of a minute carries into the degrees instead of writing 60 minutes.
      {45.9999999, -0.0000001, 86399, -12, 100000, true, "B2359594600000N00000000WA-001299999"},
  };
  for (const Case& c : cases) {
    IgcFix f;
    f.position = {c.lat, c.lon, 0};
    f.secondOfDay = c.second;
    f.pressureAltitude = c.pressure;
    f.gnssAltitude = c.gnss;
    f.valid = c.valid;
    const std::string b = igcBRecord(f);
    EXPECT_EQ(b, c.expected);
    // One letter, 6 digits of time, 8 characters of latitude, 9 of longitude, 1 of validity and
    // two altitudes of 5 make 35.
    EXPECT_EQ(b.size(), 35u);
  }
}

TEST(Igc, HeaderNamesDatePilotGliderSiteAndDatumInPrintableAscii) {
  IgcHeader h;
  h.year = 2026, h.month = 7, h.day = 4, h.flightOfDay = 3;
  // The accented letter is two bytes in UTF-8 and CR LF is two more, so four question marks are
  // expected. Left in, the line break would end the record and turn the rest of the name into a
  // record of its own.
  h.pilot = "Zo\xc3\xab\r\nHFX:injected";
  h.gliderType = "Test wing";
  h.site = "Sun Valley, Idaho";
  h.firmware = "1.2.3";
  const auto lines = igcHRecords(h);
  // Day, month and two-digit year, then the flight of the day. Day 4 and month 7 differ, so
  // swapping them would show.
  EXPECT_EQ(lines.front(), "HFDTEDATE:040726,03");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "HFPLTPILOTINCHARGE:Zo??"
                      "??HFX:injected"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "HFDTMGPSDATUM:WGS-1984"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "HFSITSITE:Sun Valley, Idaho"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "HFRFWFIRMWAREVERSION:1.2.3"), lines.end());

  // The A record goes in front because the reader refuses any other first record. A file with a
  // header and no fixes is still accepted.
  std::vector<std::string> all{igcARecord()};
  all.insert(all.end(), lines.begin(), lines.end());
  std::string error;
  auto flight = parseIgc(file(all), &error);
  ASSERT_TRUE(flight) << error;
  EXPECT_EQ(flight->header.day, 4);
  EXPECT_EQ(flight->header.month, 7);
  EXPECT_EQ(flight->header.year, 2026);
  EXPECT_EQ(flight->header.flightOfDay, 3);
  EXPECT_EQ(flight->header.gliderType, "Test wing");
}

TEST(Igc, ReaderRejectsEveryLayoutFaultWithItsLine) {
  // These three lines form a valid file, and each case spoils it in one way. The parse after the
  // loop shows that the unspoiled lines are accepted, so each rejection is due to its own fault.
  const std::string a = igcARecord(), date = "HFDTEDATE:010126,01", b = "B1200004340800N11421600WA0229002291";
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"LF only", a + "\r\n" + date + "\n", "line 2: does not end in CR LF"},
      {"no A first", file({date, a}), "line 1: the first record must be an A record"},
      {"short B", file({a, date, b.substr(0, 34)}), "line 3: B record is not 35 characters"},
      {"61 minutes", file({a, date, "B1200004361000N11421600WA0229002291"}), "line 3: minutes of 60 or more"},
      {"hemisphere", file({a, date, "B1200004340800X11421600WA0229002291"}),
       "line 3: latitude hemisphere is not N or S"},
      {"validity", file({a, date, "B1200004340800N11421600WZ0229002291"}), "line 3: fix validity is not A or V"},
      {"hour 24", file({a, date, "B2400004340800N11421600WA0229002291"}), "line 3: B record time out of range"},
      {"no date", file({a, b}), "line 2: no HFDTE date record"},
      {"unknown", file({a, date, "Zfoo"}), "line 3: unknown record type 'Z'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parseIgc(c.text, &error)) << c.name;
    // The whole message is compared, line number included, and lines count from 1.
    EXPECT_EQ(error, c.error) << c.name;
  }
  std::string error;
  auto ok = parseIgc(file({a, date, b}), &error);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(ok->fixes.size(), 1u);
  // Reading back gives 43 + 40.800 / 60 = 43.68, and W makes the longitude negative. The tolerance
  // can be finer than the record's thousandth of a minute because both angles are whole multiples
  // of it.
  EXPECT_NEAR(ok->fixes[0].position.latitude, 43.68, 1e-6);
  EXPECT_NEAR(ok->fixes[0].position.longitude, -114.36, 1e-6);
  EXPECT_EQ(ok->fixes[0].gnssAltitude, 2291);
}

}  // namespace
