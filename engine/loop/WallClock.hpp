#pragma once
// The calendar time at which the run started, set by the runner (a replay sets the recorded one), so
// components that stamp files with a date never read the system clock themselves.
#include <cstdint>

namespace zl {

struct WallClock {
  std::int64_t startUnixSeconds = 0;  // UTC seconds since 1970-01-01 at the run's first frame
};

struct CivilTime {
  int year = 1970, month = 1, day = 1, secondOfDay = 0;
};

// UTC calendar date and time of day of a Unix time (proleptic Gregorian).
inline CivilTime civilTime(std::int64_t unixSeconds) {
  std::int64_t days = unixSeconds / 86400, rest = unixSeconds % 86400;
  if (rest < 0) rest += 86400, days -= 1;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.secondOfDay = static_cast<int>(rest);
  return t;
}

}  // namespace zl
